/*
 * Reads the file in 64 KiB blocks into a buffer whose unread part is [begin_, end_), and hands out
 * each line as a view into that buffer. refill first moves the unread tail to the front and then
 * reads more, which is why a line stays valid only until the next call. A search for a line break
 * looks at no more than kLineWindow bytes, so an overlong line is found without reading past it.
 */
#include "ImportLineReader.h"

#include <cstring>

namespace swatchbank {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// A whole line in bytes: its characters, a CR and the LF.
constexpr std::size_t kLineWindow = ImportLineReader::kMaxLineLength + 2;

std::string_view withoutCarriageReturn(const char* text, std::size_t length) {
  if (length > 0 && text[length - 1] == '\r') --length;
  return std::string_view(text, length);
}

}  // namespace

ImportLineReader::ImportLineReader(std::FILE* file) : file_(file), buffer_(kBufferSize) {}

// Returns false once a read has given nothing; atEnd_ keeps later calls from reading again, and
// failed_ tells a stream error apart from the end of the file.
bool ImportLineReader::refill() {
  if (atEnd_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  if (got == 0) {
    atEnd_ = true;
    failed_ = std::ferror(file_) != 0;
  }
  return got > 0;
}

ImportLineReader::Status ImportLineReader::next(std::string_view& line) {
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const std::size_t window = available < kLineWindow ? available : kLineWindow;
    const void* found = std::memchr(start, '\n', window);
    if (found != nullptr) {
      const std::size_t length = static_cast<const char*>(found) - start;
      begin_ += length + 1;
      line = withoutCarriageReturn(start, length);
      // For example, 255 characters ending in a bare LF fall inside the 256-byte window, but with
      // no CR to drop the line is still too long.
      return line.size() > kMaxLineLength ? Status::TooLong : Status::Line;
    }
    // A full window without a LF cannot hold a valid line. begin_ is not moved, so later calls see
    // the same bytes again.
    if (window == kLineWindow) return Status::TooLong;
    if (refill()) continue;
    if (failed_) return Status::ReadError;
    // Nothing is left after the final refill, so the last line ended with a line break.
    if (end_ == begin_) return Status::End;
    // The refill may have moved the rest of the file to the front of the buffer.
    const char* last = buffer_.data() + begin_;
    const std::size_t length = end_ - begin_;
    begin_ = end_;
    line = withoutCarriageReturn(last, length);
    return line.size() > kMaxLineLength ? Status::TooLong : Status::Line;
  }
}

}  // namespace swatchbank
