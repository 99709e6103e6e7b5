#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "wifi/json_fields.hpp"

namespace kuvela::wifi {

// The revision at which each record and each deletion marker last changed on
// the server, so that a device holding revision R can be sent only what
// changed after R. A record or marker that is gone keeps its entry: its
// absence is the change. Revisions before `floor()` are no longer described.
class ChangeIndex {
 public:
  void noteRecord(const std::string& table, const std::string& id, std::uint64_t revision);
  void noteTombstone(const std::string& table, const std::string& id, std::uint64_t revision);

  // Every record whose content differs between the two table objects, present
  // in one and not the other included. Answers how many were noted.
  std::size_t noteTablesDiff(const Json& before, const Json& after, std::uint64_t revision);
  std::size_t noteTombstonesDiff(const Json& before, const Json& after, std::uint64_t revision);

  // Forgets every entry: a device holding a revision before `revision` must
  // take the whole snapshot again.
  void startOver(std::uint64_t revision);
  std::uint64_t floor() const { return floor_; }
  std::size_t size() const { return records_.size() + tombstones_.size(); }

  // Keys ("table" NUL "id") changed after `since`.
  template <typename Visit>
  void recordsAfter(std::uint64_t since, Visit visit) const {
    for (const auto& [key, revision] : records_) {
      if (revision > since) visit(key);
    }
  }
  template <typename Visit>
  void tombstonesAfter(std::uint64_t since, Visit visit) const {
    for (const auto& [key, revision] : tombstones_) {
      if (revision > since) visit(key);
    }
  }

 private:
  std::unordered_map<std::string, std::uint64_t> records_;
  std::unordered_map<std::string, std::uint64_t> tombstones_;
  std::uint64_t floor_ = 0;
};

std::string changeKey(const std::string& table, const std::string& id);
// The table and id of a key.
std::pair<std::string, std::string> splitChangeKey(const std::string& key);

}  // namespace kuvela::wifi
