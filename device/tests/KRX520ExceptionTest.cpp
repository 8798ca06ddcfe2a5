// The device library's error vocabulary: every code's text, codes without a text, copies and
// the types a client catches. Expected texts are the library's published code table.

#include "krx520_device_library/KRX520Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>

using krx520_device_library::KRX520DeviceException;
using KRX520Exceptions::KRX520Exception;

namespace {

// One expected row: a code and the exact text what() must give for it.
struct CodeText {
  int code;
  const char* text;
};

// The published code table, typed in from it; 16 has no entry of its own.
const CodeText kTable[] = {
    {0, "General failure"},
    {1, "Not a valid parameter"},
    {2, "No device found"},
    {3, "Device not connected (no ACK response)"},
    {4, "Thread timeout error"},
    {5, "Max time is 255"},
    {6, "Richiesta in timeout"},
    {7, "Unclaimed data on serial"},
    {8, "Resource busy"},
    {9, "Unattended first up"},
    {10, "Unattended first down"},
    {11, "Unattended second up"},
    {12, "Unattended second down"},
    {13, "Button event timeout"},
    {14, "General error from firmware"},
    {15, "Unattended module response"},
    {16, "Unknown exception"},
    {17, "Function not implemented for this firmware version"},
    {18, "Data not sent"},
    {19, "Error in message format"},
    {20, "Error in message CRC"},
    // Codes outside the table.
    {-1, "Unknown exception"},
    {21, "Unknown exception"},
    {INT_MIN, "Unknown exception"},
    {INT_MAX, "Unknown exception"},
};

TEST(KRX520Exception, EveryCodeCarriesItsTextAndKeepsItsCode) {
  for (const CodeText& row : kTable) {
    SCOPED_TRACE(row.code);
    // Built from the bare code: codes outside 0..20, such as INT_MIN, must keep their own value
    // while taking the fallback text.
    const KRX520Exception e(row.code);
    EXPECT_STREQ(row.text, e.what());
    EXPECT_EQ(row.code, e.code);
    // Comparing addresses: what() returns the message array itself, not a copy or a static string.
    EXPECT_EQ(static_cast<const void*>(e.message), static_cast<const void*>(e.what()))
        << "the text lives inside the object";
    // Nothing after the terminating zero: a copy of the field carries no stray bytes.
    for (std::size_t i = std::strlen(row.text); i < sizeof(e.message); ++i) {
      // ASSERT ends the test at the first stray byte rather than reporting each byte after it.
      ASSERT_EQ('\0', e.message[i]) << "at " << i;
    }
  }
}

// The installed names of the codes, each against its number and text in the published table.
TEST(KRX520Exception, NamedCodesAreTheTablesNumbers) {
  namespace codes = KRX520Exceptions;
  // code comes from the installed constant and number from the table; they must match, and the
  // constant must yield the table's text.
  struct Named {
    int code;
    int number;
    const char* text;
  };
  // 16 has no named constant here; it is checked in kTable with the fallback text.
  const Named names[] = {
      {codes::GENERAL_FAILURE, 0, "General failure"},
      {codes::NOT_A_VALID_PARAMETER, 1, "Not a valid parameter"},
      {codes::NO_DEVICE_FOUND, 2, "No device found"},
      {codes::DEVICE_NOT_CONNECTED, 3, "Device not connected (no ACK response)"},
      {codes::THREAD_TIMEOUT, 4, "Thread timeout error"},
      {codes::MAX_TIME_IS_255, 5, "Max time is 255"},
      {codes::REQUEST_TIMEOUT, 6, "Richiesta in timeout"},
      {codes::UNCLAIMED_DATA_ON_SERIAL, 7, "Unclaimed data on serial"},
      {codes::RESOURCE_BUSY, 8, "Resource busy"},
      {codes::UNATTENDED_FIRST_UP, 9, "Unattended first up"},
      {codes::UNATTENDED_FIRST_DOWN, 10, "Unattended first down"},
      {codes::UNATTENDED_SECOND_UP, 11, "Unattended second up"},
      {codes::UNATTENDED_SECOND_DOWN, 12, "Unattended second down"},
      {codes::BUTTON_EVENT_TIMEOUT, 13, "Button event timeout"},
      {codes::FIRMWARE_ERROR, 14, "General error from firmware"},
      {codes::UNATTENDED_MODULE_RESPONSE, 15, "Unattended module response"},
      {codes::FUNCTION_NOT_IMPLEMENTED, 17, "Function not implemented for this firmware version"},
      {codes::DATA_NOT_SENT, 18, "Data not sent"},
      {codes::MESSAGE_FORMAT_ERROR, 19, "Error in message format"},
      {codes::MESSAGE_CRC_ERROR, 20, "Error in message CRC"},
  };
  for (const Named& n : names) {
    SCOPED_TRACE(n.text);
    EXPECT_EQ(n.number, n.code);
    EXPECT_STREQ(n.text, KRX520Exception(n.code).what());
  }
}

TEST(KRX520Exception, LongestTextFitsWithItsTerminatingZero) {
  const KRX520Exception e(17);
  // Code 17's text, 50 characters, is the longest; with message[50] zero, the field holds at least
  // 51 bytes.
  EXPECT_EQ(50u, std::strlen(e.what()));
  EXPECT_EQ('\0', e.message[50]);
}

TEST(KRX520Exception, CopyCarriesTheSameTextAndCodeInItsOwnStorage) {
  const KRX520Exception original(6);
  const KRX520Exception copy(original);
  EXPECT_STREQ("Richiesta in timeout", copy.what());
  EXPECT_EQ(6, copy.code);
  // Different addresses: the copy's text is in its own array, so it stays readable after the
  // original is gone.
  EXPECT_NE(static_cast<const void*>(original.what()), static_cast<const void*>(copy.what()));

  KRX520Exception assigned(0);
  // Assignment from a temporary overwrites both the code and the text: the text of 0 is replaced
  // by the fallback of -1.
  assigned = KRX520Exception(-1);
  EXPECT_STREQ("Unknown exception", assigned.what());
  EXPECT_EQ(-1, assigned.code);
}

TEST(KRX520Exception, ClientsCatchItAsTheDeviceExceptionOrAsStdException) {
  // Being abstract, it can only be met through a reference or pointer, and what() dispatches to
  // the derived exception's own text.
  static_assert(std::is_abstract<KRX520DeviceException>::value,
                "clients only ever see the text through the derived what()");
  try {
    throw KRX520Exception(13);
  } catch (const KRX520DeviceException& e) {
    EXPECT_STREQ("Button event timeout", e.what());
  }
  try {
    throw KRX520Exception(2);
  } catch (const std::exception& e) {
    EXPECT_STREQ("No device found", e.what());
  }
  // A rethrown copy (the library throws copies of caught exceptions in places) still reads right.
  try {
    try {
      throw KRX520Exception(14);
    } catch (const KRX520Exception& e) {
      // Throws a copy of the caught exception; the outer handler reads the text from the copy's
      // own storage, not from the one first caught.
      throw KRX520Exception(e);
    }
  } catch (const KRX520DeviceException& e) {
    EXPECT_STREQ("General error from firmware", e.what());
  }
}

}  // namespace
