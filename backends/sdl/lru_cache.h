// A small least-recently-used cache, by default keyed by string. Pointers
// returned by Find and Insert stay valid until that entry is evicted or the
// cache cleared. Besides the number of entries, the cost of all entries
// together (pixels, bytes: whatever the caller counts) can be bounded.
#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <list>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

template <class V, class K = std::string, class Hash = std::hash<K>>
class LruCache {
 public:
  explicit LruCache(size_t limit, size_t costLimit = std::numeric_limits<size_t>::max())
      : limit_(limit), costLimit_(costLimit) {
    assert(limit > 0 && "LruCache: the limit must be positive");
  }

  // Marks the entry as just used.
  V* Find(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &std::get<1>(*it->second);
  }

  // Replaces an entry with the same key; evicts the least recently used
  // entries beyond either limit, never the one just inserted. Eviction stops
  // at the first entry `evictable` refuses (the caller's "still in use"):
  // the cache then stays over its cost limit until those age.
  template <class Evictable>
  V& Insert(const K& key, V value, size_t cost, Evictable evictable) {
    if (auto it = index_.find(key); it != index_.end()) {
      cost_ -= std::get<2>(*it->second);
      order_.erase(it->second);
      index_.erase(it);
    }
    order_.emplace_front(key, std::move(value), cost);
    index_[key] = order_.begin();
    cost_ += cost;
    while (order_.size() > 1 && (order_.size() > limit_ || cost_ > costLimit_) &&
           (order_.size() > limit_ || evictable(std::as_const(std::get<1>(order_.back()))))) {
      cost_ -= std::get<2>(order_.back());
      index_.erase(std::get<0>(order_.back()));
      order_.pop_back();
    }
    return std::get<1>(order_.front());
  }
  V& Insert(const K& key, V value, size_t cost = 1) {
    return Insert(key, std::move(value), cost, [](const V&) { return true; });
  }

  // Drops every entry whose value and cost `drop` accepts.
  template <class Drop>
  void EraseIf(Drop drop) {
    for (auto it = order_.begin(); it != order_.end();) {
      if (!drop(std::as_const(std::get<1>(*it)), std::get<2>(*it))) {
        ++it;
        continue;
      }
      cost_ -= std::get<2>(*it);
      index_.erase(std::get<0>(*it));
      it = order_.erase(it);
    }
  }

  // The least recently used entry, or null.
  const V* Oldest() const { return order_.empty() ? nullptr : &std::get<1>(order_.back()); }
  // A new cost limit, kept from the next Insert on.
  void SetCostLimit(size_t costLimit) { costLimit_ = costLimit; }
  size_t costLimit() const { return costLimit_; }

  size_t size() const { return order_.size(); }
  size_t cost() const { return cost_; }
  template <class F>
  void ForEach(F f) const {
    for (const Entry& e : order_) f(std::get<1>(e));
  }
  void Clear() {
    index_.clear();
    order_.clear();
    cost_ = 0;
  }

 private:
  using Entry = std::tuple<K, V, size_t>;
  size_t limit_, costLimit_;
  size_t cost_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<K, typename std::list<Entry>::iterator, Hash> index_;
};
