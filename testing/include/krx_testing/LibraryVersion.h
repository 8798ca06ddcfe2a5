#pragma once
// A library's version query called the way a client that does not link the library calls it:
// the library file loaded by path and the query looked up by its plain name.

#include <dlfcn.h>

#include <exception>
#include <string>

#include "huemetry/Version.h"

namespace krx_testing {

struct LoadedVersion {
  std::string failure;  // why the library or its query could not be reached; "" when it was
  huemetry::Version version{};
  std::string error;  // what() of the exception the query threw; "" when it answered
};

inline LoadedVersion versionOfLibraryFile(const char* path, const char* query) {
  LoadedVersion result;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    result.failure = dlerror();
    return result;
  }
  using Query = huemetry::Version (*)();
  auto function = reinterpret_cast<Query>(dlsym(library, query));
  if (function == nullptr) {
    result.failure = std::string("no ") + query;
  } else {
    try {
      result.version = function();
    } catch (const std::exception& e) {
      result.error = e.what();
    }
  }
  dlclose(library);
  return result;
}

}  // namespace krx_testing
