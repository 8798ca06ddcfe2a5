#pragma once
// A color database of the tests' own: it records when it is ended, so that tests can count the
// destroy() calls a snapshot makes. Only destroy() and the item count do anything.

#include <string>
#include <vector>

#include "swatchbank/ColorDatabaseInterface.h"

class CountingDatabase : public swatchbank::ColorDatabaseInterface {
 public:
  // `ended` receives `name` when the database is ended.
  CountingDatabase(std::string name, std::vector<std::string>& ended)
      : name_(std::move(name)), ended_(ended) {}

  void destroy() override {
    ended_.push_back(name_);
    delete this;
  }
  void copyDatabase(ColorDatabaseInterface*) override {}
  void mergeDatabase(ColorDatabaseInterface*, const char*) override {}
  void loadFromFile(const char*) override {}
  void saveToFile(const char*) override {}
  void setItem(unsigned, swatchbank::ColorDatabaseItem) override {}
  void insertItem(unsigned, swatchbank::ColorDatabaseItem) override {}
  swatchbank::ColorDatabaseItem getItem(unsigned) override { return {}; }
  void addItem(swatchbank::ColorDatabaseItem) override { ++items_; }
  void removeItem(unsigned) override {}
  void swapItems(unsigned, unsigned) override {}
  void clear() override {}
  void sortItems(unsigned) override {}
  void setItemGroup(unsigned, unsigned) override {}
  void addGroup(const char*) override {}
  void removeGroup(unsigned) override {}
  void setGroupName(unsigned, const char*) override {}
  void getGroupName(unsigned, char* name) override { name[0] = '\0'; }
  void removeAllGroups() override {}
  unsigned getTotItems() override { return items_; }
  bool isReadOnly() override { return false; }
  void setReadOnly(bool, const char*) override {}
  void setPassword(const char*) override {}
  void getPassword(char* password) override { password[0] = '\0'; }
  bool hasPassword() override { return false; }
  bool isFlagged() override { return false; }
  void setFlagged() override {}
  bool isEmpty() override { return items_ == 0; }
  unsigned getTotGroups() override { return 1; }

 protected:
  virtual ~CountingDatabase() = default;

 private:
  std::string name_;
  std::vector<std::string>& ended_;
  unsigned items_ = 0;
};
