#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kuvela::wifi {

// Lets a file follow the state without writing it under the state lock: the
// content is staged under that lock, and written once it is released. Writes
// never overlap and a staged content always replaces an older one, so the
// file ends with the newest state even when several requests flush at once.
class LatestContentWriter {
 public:
  void stage(std::filesystem::path path, std::string content);
  void flush();

 private:
  std::mutex stagedMutex_;
  std::optional<std::pair<std::filesystem::path, std::string>> staged_;
  std::mutex writeMutex_;
};

}  // namespace kuvela::wifi
