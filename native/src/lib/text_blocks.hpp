#pragma once
// Text of unknown length written a block at a time, for an answer that can run
// to tens of megabytes (the rows of a long register). A vector grown to that
// size holds its old and new buffers at once at every doubling, so its peak is
// about three times the text, and the smaller buffers it leaves behind stay in
// the allocator of whichever thread wrote them.
//
// The first few megabytes go into small blocks from the allocator, whose
// memory the thread has already used and reuses without a page fault: most
// answers are that small. Past them, blocks are mapped from the system
// directly, so giving one back always returns its memory, whatever the
// allocator's thresholds have become.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace lib {

class TextBlocks {
 public:
  static constexpr std::size_t kSmallBlockBytes = std::size_t{64} << 10;
  static constexpr std::size_t kSmallBlocks = 64;  // 4 MiB of text
  static constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;

  TextBlocks() = default;
  ~TextBlocks() {
    for (auto& block : blocks_) give_back(block);
  }
  TextBlocks(const TextBlocks&) = delete;
  TextBlocks& operator=(const TextBlocks&) = delete;

  std::size_t size() const { return size_; }

  void push_back(std::uint8_t byte) {
    if (room() == 0) add_block();
    Block& last = blocks_.back();
    last.bytes[last.used++] = byte;
    ++size_;
  }

  void append(std::string_view text) {
    while (!text.empty()) {
      if (room() == 0) add_block();
      Block& last = blocks_.back();
      const std::size_t part = std::min(room(), text.size());
      std::memcpy(last.bytes + last.used, text.data(), part);
      last.used += part;
      size_ += part;
      text.remove_prefix(part);
    }
  }

  // The whole text in one vector of exactly its size. Each block is given back
  // as soon as it is copied, so the text is held about once throughout.
  std::vector<std::uint8_t> take_whole() {
    std::vector<std::uint8_t> whole;
    whole.reserve(size_);
    for (auto& block : blocks_) {
      whole.insert(whole.end(), block.bytes, block.bytes + block.used);
      give_back(block);
    }
    blocks_.clear();
    size_ = 0;
    return whole;
  }

 private:
  struct Block {
    std::uint8_t* bytes;
    std::size_t capacity;
    std::size_t used;
    bool mapped;
  };

  std::size_t room() const { return blocks_.empty() ? 0 : blocks_.back().capacity - blocks_.back().used; }

  void add_block() {
    // Room first, so that a new block is never lost to a failing push_back.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 16);
    if (blocks_.size() < kSmallBlocks) {
      blocks_.push_back({new std::uint8_t[kSmallBlockBytes], kSmallBlockBytes, 0, false});
      return;
    }
    void* bytes = ::mmap(nullptr, kMappedBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
    blocks_.push_back({static_cast<std::uint8_t*>(bytes), kMappedBlockBytes, 0, true});
  }

  static void give_back(Block& block) {
    if (block.mapped) ::munmap(block.bytes, block.capacity);
    else delete[] block.bytes;
    block.bytes = nullptr;
  }

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

}  // namespace lib
