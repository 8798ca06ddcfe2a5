#pragma once
// Hands an embedded database from a project file on disk to the database library through a
// pipe instead of a copy on disk: the library reads the database file by name, so the name is
// a link to this process's reading end of the pipe, and a thread moves the bytes from the
// project file into the pipe while the library reads them. Writing a copy to disk and dropping
// it again costs more than the library's whole load of the same bytes.

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "swatchbank/ColorDatabaseInterface.h"

namespace krx520_interface_project_lib {

// The system's splice(2), or a stand-in that the tests give to see the feeding survive its
// failures.
using SpliceFunction = ssize_t (*)(int in, loff_t* inOffset, int out, loff_t* outOffset,
                                   std::size_t length, unsigned int flags);

// Loads `database` from the `size` bytes at the position of the project `file` through a pipe
// linked as `linkPath`, and moves the file's position past them. False, with nothing read,
// where that cannot be (a stream that is no file on disk, no /proc, a database whose head
// counts more items than it holds: the library measures a file against its count, which it
// cannot do on a pipe); the caller then copies the bytes to a file. Throws std::runtime_error
// "Incomplete read" when the project file gives fewer bytes than `size`, and what the
// database library throws.
bool loadThroughPipe(swatchbank::ColorDatabaseInterface* database, std::FILE* file,
                     std::uint32_t size, const char* linkPath, SpliceFunction splice = ::splice);

}  // namespace krx520_interface_project_lib
