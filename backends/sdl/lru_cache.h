// A small least-recently-used cache by string key. Pointers returned by Find
// and Insert stay valid until that entry is evicted or the cache cleared.
#pragma once

#include <cassert>
#include <cstddef>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

template <class V>
class LruCache {
 public:
  explicit LruCache(size_t limit) : limit_(limit) { assert(limit > 0 && "LruCache: the limit must be positive"); }

  // Marks the entry as just used.
  V* Find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

  // Replaces an entry with the same key; evicts the least recently used
  // entries beyond the limit, never the one just inserted.
  V& Insert(const std::string& key, V value) {
    if (auto it = index_.find(key); it != index_.end()) {
      order_.erase(it->second);
      index_.erase(it);
    }
    order_.emplace_front(key, std::move(value));
    index_[key] = order_.begin();
    while (order_.size() > limit_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return order_.front().second;
  }

  size_t size() const { return order_.size(); }
  template <class F>
  void ForEach(F f) const {
    for (const Entry& e : order_) f(e.second);
  }
  void Clear() {
    index_.clear();
    order_.clear();
  }

 private:
  using Entry = std::pair<std::string, V>;
  size_t limit_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};
