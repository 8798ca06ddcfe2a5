#pragma once
// A terminal's line settings, compared field by field: what a port that was opened and closed
// again must leave as it found it.

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <iterator>

namespace krx_testing {

inline termios terminalSettingsOf(int fd) {
  termios settings{};
  EXPECT_EQ(0, tcgetattr(fd, &settings));
  return settings;
}

// The modes, both speeds and every control character.
inline void expectSameTerminalSettings(const termios& expected, const termios& actual) {
  EXPECT_EQ(expected.c_iflag, actual.c_iflag);
  EXPECT_EQ(expected.c_oflag, actual.c_oflag);
  EXPECT_EQ(expected.c_cflag, actual.c_cflag);
  EXPECT_EQ(expected.c_lflag, actual.c_lflag);
  EXPECT_EQ(cfgetispeed(&expected), cfgetispeed(&actual));
  EXPECT_EQ(cfgetospeed(&expected), cfgetospeed(&actual));
  EXPECT_TRUE(
      std::equal(std::begin(expected.c_cc), std::end(expected.c_cc), std::begin(actual.c_cc)))
      << "control characters";
}

}  // namespace krx_testing
