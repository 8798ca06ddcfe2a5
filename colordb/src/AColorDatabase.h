#pragma once
// The one implementation of ColorDatabaseInterface: each operation forwards to the data part,
// ColorDatabase, or to the database file. Made only by createColorDatabase, ended only by
// destroy().

#include <vector>

#include "ColorDatabase.h"
#include "swatchbank/ColorDatabaseInterface.h"

namespace swatchbank {

class AColorDatabase final : public ColorDatabaseInterface, public ColorDatabase {
 public:
  AColorDatabase() = default;

  void destroy() override;
  void copyDatabase(ColorDatabaseInterface* source) override;
  void mergeDatabase(ColorDatabaseInterface* source, const char* password) override;
  void loadFromFile(const char* path) override;
  void saveToFile(const char* path) override;
  void setItem(unsigned index, ColorDatabaseItem item) override;
  void insertItem(unsigned index, ColorDatabaseItem item) override;
  ColorDatabaseItem getItem(unsigned index) override;
  void addItem(ColorDatabaseItem item) override;
  void removeItem(unsigned index) override;
  void swapItems(unsigned first, unsigned second) override;
  void clear() override;
  void sortItems(unsigned sortType) override;
  void setItemGroup(unsigned index, unsigned group) override;
  void addGroup(const char* name) override;
  void removeGroup(unsigned group) override;
  void setGroupName(unsigned group, const char* name) override;
  void getGroupName(unsigned group, char* name) override;
  void removeAllGroups() override;
  unsigned getTotItems() override;
  bool isReadOnly() override;
  void setReadOnly(bool readOnly, const char* password) override;
  void setPassword(const char* password) override;
  void getPassword(char* password) override;
  bool hasPassword() override;
  bool isFlagged() override;
  void setFlagged() override;
  bool isEmpty() override;
  unsigned getTotGroups() override;

  // The items' storage of contents that a load swapped out of this object, emptied, kept for
  // the next load meant for it (swatchbank_internal/LoadedContents.h); freed with the object.
  std::vector<ColorDatabaseItem>& spareItems() { return spareItems_; }

 private:
  ~AColorDatabase() = default;

  std::vector<ColorDatabaseItem> spareItems_;
};

}  // namespace swatchbank
