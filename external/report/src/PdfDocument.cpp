/*
 * Wraps one libharu document whose C error callback only records what libharu reported. Callers
 * follow each libharu call with check(), which turns that record into std::bad_alloc or
 * std::runtime_error. bytes() saves the document to libharu's memory stream and copies it out.
 */
#include "PdfDocument.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace krx520_report_manager {

namespace {

extern "C" void noteError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
  auto* error = static_cast<PdfDocument::Error*>(data);
  // Only the first error is kept, so a later report doesn't overwrite the one check() will name.
  if (error->code == 0) {
    error->code = code;
    error->detail = detail;
  }
}

}  // namespace

PdfDocument::PdfDocument() : doc_(HPDF_New(noteError, &error_)) {
  if (doc_ == nullptr) throw std::bad_alloc();
  HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
  check("starting the document");
}

PdfDocument::~PdfDocument() { HPDF_Free(doc_); }

void PdfDocument::check(const std::string& doing) {
  if (error_.code == 0) return;
  char code[48];
  std::snprintf(code, sizeof code, "error 0x%04X, detail %u", static_cast<unsigned>(error_.code),
                static_cast<unsigned>(error_.detail));
  if (error_.code == HPDF_FAILD_TO_ALLOC_MEM) throw std::bad_alloc();
  throw std::runtime_error("The PDF library failed " + doing + " (" + code + ")");
}

std::string PdfDocument::bytes() {
  HPDF_SaveToStream(doc_);
  check("writing the document");
  std::string out(HPDF_GetStreamSize(doc_), '\0');
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(out.size());
  // Rewinding starts the read at the stream's first byte; ReadFromStream sets `size` to the bytes
  // it copied, and the resize below keeps that count.
  HPDF_ResetStream(doc_);
  if (!out.empty()) {
    HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
  }
  // Reading to the very end answers "end of stream" as an error; it is none.
  if (error_.code == HPDF_STREAM_EOF) error_ = Error();
  check("reading back the document");
  out.resize(size);
  return out;
}

}  // namespace krx520_report_manager
