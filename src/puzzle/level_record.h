#pragma once
// What the puzzle's level end needs of the scene-flow service: the record of the
// level being played. The scene-flow service implements it and registers it with
// the Referencer; the puzzle finds it with Resolve.

#include <string>

class ICurrentLevelRecord {
 public:
  virtual ~ICurrentLevelRecord() = default;
  // The current level record's Identifier, the empty text without a record.
  virtual std::string CurrentLevelIdentifier() const = 0;
};
