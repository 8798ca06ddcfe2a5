// Orders of events that the emulated device can't force, on an in-memory line: the object
// writes its request, and the polling steps run on the writing thread before the transaction
// looks for its reply, as if the device answered faster than the caller's thread could look.
// The object counts as polled by its caller, so that its transactions send their requests
// without a polling thread.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "krx_testing/krx520_device_library/DeviceTestSupport.h"
#include "krx_testing/krx520_device_library/MemoryLine.h"

namespace krx520_device_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kReply20 = {0x72, 0x01, 0x14, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00};      // value 42
const Bytes kButton1Down = {0x77, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // button 1

class OnMemoryLine : public ::testing::Test {
 protected:
  OnMemoryLine() {
    useOwnButtonEvent();
    auto owned = std::make_unique<MemoryLine>();
    line = owned.get();
    device = std::make_unique<KRX520Device>(std::move(owned));
    device->setPolledByCaller(true);
  }
  // The requests written are answered in turn by `answers`, each followed at once by up to
  // `steps` polling steps.
  void answerRequests(std::vector<Bytes> answers, int steps) {
    auto next = std::make_shared<std::size_t>(0);
    line->onWrite = [this, answers, steps, next](const std::uint8_t*, std::size_t size) {
      if (size != 9 || *next >= answers.size()) return;
      line->feed(answers[(*next)++]);
      for (int i = 0; i < steps && line->unread() > 0; ++i) device->processIncoming();
    };
  }

  MemoryLine* line = nullptr;
  std::unique_ptr<KRX520Device> device;
};

TEST_F(OnMemoryLine, AButtonFrameBetweenTheReplyAndTheLook) {
  Bytes answer = kReply20;
  answer.insert(answer.end(), kButton1Down.begin(), kButton1Down.end());
  answerRequests({answer}, 2);
  EXPECT_EQ(42, device->readRegister(Register(1, 20, 0), 1000));
  EXPECT_EQ(0, device->waitButtonEvent(1, 0)) << "the button frame was signalled all the same";
}

// A disconnect while the version's reply is on its way: the answer is the old device's, so it is
// answered but not kept for the next connection.
TEST_F(OnMemoryLine, AFirmwareVersionReadAcrossAForgetIsNotKept) {
  const Bytes version12 = {0x72, 0x01, 0x08, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00};
  int requests = 0;
  line->onWrite = [&](const std::uint8_t*, std::size_t) {
    ++requests;
    line->feed(version12);
    device->processIncoming();
    device->forgetFirmwareVersion();
  };
  EXPECT_EQ(2u, device->getFirmwareVersion().minor);
  EXPECT_EQ(2u, device->getFirmwareVersion().minor);
  EXPECT_EQ(2, requests) << "the first answer was not kept";
}

// A button that went down while nobody waited, before a new connection, is no gesture of it.
TEST_F(OnMemoryLine, ButtonFramesOfAnEarlierConnectionAreNotTaken) {
  line->feed(kButton1Down);
  device->processIncoming();
  device->startPollThread();
  EXPECT_EQ(13, codeOf([&] { device->waitButtonEvent(1, 0); }));
  device->stopPollThread();
}

TEST_F(OnMemoryLine, ARequestNotSentWholeIsCode18) {
  line->writeLimit = 8;
  EXPECT_EQ(18, codeOf([&] { device->readRegister(Register(1, 20, 0), 1000); }));
}

TEST_F(OnMemoryLine, AFrameOfAnotherModuleEndsTheLookForAConfirmation) {
  // Go-ahead, then a reply of module 1 where the confirmation should be.
  Bytes answer = {0x77, 0x1D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  answer.insert(answer.end(), kReply20.begin(), kReply20.end());
  const Bytes version20 = {0x72, 0x01, 0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  answerRequests({version20, answer}, 2);
  device->setEEPROMBlockSize(32);
  EEPROMBlock block{};
  block.address = 0x100;
  for (int i = 0; i < 32; ++i) block.data[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(6, codeOf([&] { device->writeEEPROMBlock(&block, 1000); }));
  const Bytes written = line->written();
  ASSERT_EQ(9u + 9u + 32u, written.size()) << "version request, page request, page";
  EXPECT_EQ(Bytes(block.data, block.data + 32), Bytes(written.begin() + 18, written.end()))
      << "the go-ahead was answered with the page";
  EXPECT_EQ(0u, line->unread());
}

}  // namespace
}  // namespace krx520_device_test
