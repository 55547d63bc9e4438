#pragma once

// A fresh run directory per test, with its files put and read by name as raw bytes.

#include <string>

#include "common/temp_folder.h"

namespace keppora::testing {

class TempRunDirectory : public TempFolder {
  public:
    void Put(const std::string& name, const std::string& bytes) const {
        WriteBytes(File(name), bytes);
    }
    std::string Read(const std::string& name) const { return ReadBytes(File(name)); }
    bool Exists(const std::string& name) const { return PathExists(File(name)); }
};

}  // namespace keppora::testing
