/*
 * Encrypts a file piece by piece and opens the result again, writing from one path to another.
 * seal_file writes a marker, then the stream header, then the pieces; open_sealed_file reads the
 * marker back to choose between the piece reader and the reader for a single sealed body. Both
 * piece loops rely on read_up_to filling the buffer unless the file ends, since a short read is
 * taken as the end. Pieces are written out before the rest of the input has been checked, so a
 * failure has to delete the output.
 */
#include "sync_client/sealed_file.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sync_client/small_helpers.hpp"
#include "sync_client/snapshot.hpp"

namespace sync_client {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "WSNAP01\n";
constexpr std::size_t kSealedPieceSize = kSealedPiece + crypto_secretstream_xchacha20poly1305_ABYTES;
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == cipher::kKeySize);

struct Closer {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using File = std::unique_ptr<std::FILE, Closer>;

// Reads up to `wanted` bytes, as many as the file still has.
std::size_t read_up_to(std::FILE* file, unsigned char* into, std::size_t wanted) {
  // fread may return less than asked for, so it is called until the buffer is full or it returns
  // 0, which covers both the end of the file and a read error.
  std::size_t got = 0;
  while (got < wanted) {
    const std::size_t now = std::fread(into + got, 1, wanted - got, file);
    if (now == 0) break;
    got += now;
  }
  return got;
}

// The pieces' buffers wipe what they held when they go.
using Buffer = std::vector<unsigned char, cipher::WipingAllocator<unsigned char>>;

bool open_one_body(const cipher::Key& key, const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), {});
  // A body shorter than nonce and tag together is refused here, which keeps the subtraction below
  // from wrapping. The text is opened in place and still starts after the nonce.
  if (!open_in_place(key, body)) return false;
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.write(body.data() + cipher::kNonceSize, static_cast<std::streamsize>(body.size() - cipher::kSealOverhead));
  cipher::wipe_bytes(body.data(), body.size());
  return static_cast<bool>(out.flush());
}

bool open_pieces(const cipher::Key& key, std::FILE* in, std::FILE* out) {
  unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  if (read_up_to(in, header, sizeof header) != sizeof header) return false;
  crypto_secretstream_xchacha20poly1305_state state;
  if (crypto_secretstream_xchacha20poly1305_init_pull(&state, header, key.data()) != 0) return false;
  Buffer sealed(kSealedPieceSize);
  Buffer plain(kSealedPiece);
  while (true) {
    // At a cut exactly between two pieces this reads 0 bytes, and the pull refuses anything
    // shorter than its 17 added bytes, so the missing final piece is noticed.
    const std::size_t got = read_up_to(in, sealed.data(), sealed.size());
    unsigned long long length = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &length, &tag, sealed.data(), got, nullptr,
                                                   0) != 0)
      return false;
    if (std::fwrite(plain.data(), 1, length, out) != length) return false;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
      // Nothing may follow the last piece.
      unsigned char extra;
      return read_up_to(in, &extra, 1) == 0;
    }
    if (got < sealed.size()) return false;  // cut short before its last piece
  }
}

}  // namespace

lib::Status seal_file(const cipher::Key& key, const fs::path& from, const fs::path& to) {
  File in(std::fopen(from.c_str(), "rb"));
  File out(std::fopen(to.c_str(), "wb"));
  if (!in || !out) return lib::fail("Couldn't seal the copy of the company: " + std::string(std::strerror(errno)));
  unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  crypto_secretstream_xchacha20poly1305_state state;
  crypto_secretstream_xchacha20poly1305_init_push(&state, header, key.data());
  bool written = std::fwrite(kMagic.data(), 1, kMagic.size(), out.get()) == kMagic.size() &&
                 std::fwrite(header, 1, sizeof header, out.get()) == sizeof header;
  Buffer plain(kSealedPiece);
  Buffer sealed(kSealedPieceSize);
  // A piece is marked final when the file has nothing after it; a full last
  // piece is followed by an empty final one.
  std::size_t got = read_up_to(in.get(), plain.data(), plain.size());
  while (written) {
    // With 3 MiB and 5 bytes, three full pieces go out without the final tag and a final one of 5
    // follows. With exactly 1 MiB, the second read gets 0 bytes, and the final piece is 17 bytes
    // of sealing alone.
    const bool last = got < plain.size();
    unsigned long long length = 0;
    crypto_secretstream_xchacha20poly1305_push(&state, sealed.data(), &length, plain.data(), got, nullptr, 0,
                                               last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    written = std::fwrite(sealed.data(), 1, length, out.get()) == length;
    if (last) break;
    got = read_up_to(in.get(), plain.data(), plain.size());
  }
  sodium_memzero(&state, sizeof state);
  // A read error also gives a short read, which the loop took for the end and sealed as final;
  // without this check a truncated copy would pass as complete.
  if (std::ferror(in.get())) written = false;
  if (std::fflush(out.get()) != 0) written = false;
  if (!written) {
    out.reset();
    remove_quietly(to);
    return lib::fail("Couldn't seal the copy of the company: " + std::string(std::strerror(errno)));
  }
  return {};
}

bool open_sealed_file(const cipher::Key& key, const fs::path& from, const fs::path& to) {
  bool opened = false;
  {
    File in(std::fopen(from.c_str(), "rb"));
    if (!in) return false;
    char magic[kMagic.size()];
    const bool pieces = read_up_to(in.get(), reinterpret_cast<unsigned char*>(magic), sizeof magic) == sizeof magic &&
                        std::string_view(magic, sizeof magic) == kMagic;
    if (!pieces) {
      // Closed first because the single-body reader opens the path again from its start; the bytes
      // read here belong to its nonce.
      in.reset();
      opened = open_one_body(key, from, to);
    } else {
      File out(std::fopen(to.c_str(), "wb"));
      opened = out && open_pieces(key, in.get(), out.get()) && std::fflush(out.get()) == 0;
    }
  }
  if (!opened) remove_quietly(to);
  return opened;
}

}  // namespace sync_client
