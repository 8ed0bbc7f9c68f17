/*
 * Records the caller's begin, write and end calls as operations in the current block, which a
 * second thread replays in work() against the files. A block is handed over when its bytes or its
 * opened files reach their limit, or at finish(). A file may span several blocks, so its state
 * between them lives in writing_. A failure comes back through failed_ and can therefore surface
 * some calls after the bytes that caused it.
 */
#include "release/unpack_writer.h"

#include <algorithm>
#include <utility>

#include "crypto/crypto.h"

namespace launcher {

namespace {

// Files begun per block at most: each is an open handle until the writer closes it.
constexpr std::size_t kFilesPerBlock = 32;

}  // namespace

struct UnpackWriter::Block {
    enum class Kind { begin, data, end };
    struct Op {
        Kind kind;
        std::size_t offset = 0;  // data: where its bytes start in `bytes`
        std::size_t size = 0;
    };
    std::vector<char> bytes;  // at most kBlockBytes
    std::vector<Op> ops;
    std::vector<std::pair<platform::NewFile, std::string>> opened;  // the begin ops' files

    Block() { bytes.reserve(kBlockBytes); }
};

struct UnpackWriter::Writing {
    platform::NewFile file;
    std::string path;
    std::uint64_t size = 0;
    Sha512Stream hash;
};

UnpackWriter::UnpackWriter(std::vector<InstalledFile>* written)
    : written_(written),
      writing_(std::make_unique<Writing>()),
      blocks_(kBlocks, [this](Block& block) { work(block); }) {}

UnpackWriter::~UnpackWriter() = default;

bool UnpackWriter::begin(platform::NewFile file, std::string path) {
    // With 32 files waiting, the block goes first and this file becomes the first one of the next
    // block.
    if (blocks_.current().opened.size() >= kFilesPerBlock) blocks_.handOver();
    if (failedNow()) return false;
    Block& block = blocks_.current();
    block.ops.push_back({Block::Kind::begin});
    block.opened.emplace_back(std::move(file), std::move(path));
    return true;
}

bool UnpackWriter::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (blocks_.current().bytes.size() == kBlockBytes) {
            blocks_.handOver();
            if (failedNow()) return false;
        }
        Block& block = blocks_.current();
        // With 262,000 bytes in the block and 1,000 to add, n is 144; the next round hands the
        // block over and puts the other 856 into the next one.
        const std::size_t n = std::min(size, kBlockBytes - block.bytes.size());
        const std::size_t at = block.bytes.size();
        block.bytes.insert(block.bytes.end(), bytes, bytes + n);
        // A begin or end in between forces a new operation, so one operation never holds the bytes
        // of two files.
        if (!block.ops.empty() && block.ops.back().kind == Block::Kind::data) {
            block.ops.back().size += n;  // the same file's bytes, right after the last ones
        } else {
            block.ops.push_back({Block::Kind::data, at, n});
        }
        bytes += n;
        size -= n;
    }
    return !failedNow();
}

void UnpackWriter::end() {
    blocks_.current().ops.push_back({Block::Kind::end});
}

bool UnpackWriter::finish(std::string& error) {
    // A partly filled block still waits on this side, so it must go before drain() or its
    // operations would never run.
    if (!blocks_.current().ops.empty()) blocks_.handOver();
    blocks_.drain();
    if (failedNow()) error = error_;
    return !failedNow();
}

void UnpackWriter::work(Block& block) {
    Writing& w = *writing_;
    // The release store comes after the text is set and pairs with the acquire load in
    // failedNow(): a thread that sees the flag also sees error_.
    auto fail = [&](std::string text) {
        w.file.discard();
        error_ = std::move(text);
        failed_.store(true, std::memory_order_release);
    };
    // begin() adds one operation and one opened entry together, so the n-th begin operation here
    // belongs to the n-th entry.
    std::size_t nextOpened = 0;
    for (const Block::Op& op : block.ops) {
        // The breaks after fail() only leave the switch; this test ends the loop and skips later
        // blocks, which keeps the first failure's text.
        if (failedNow()) break;
        switch (op.kind) {
            case Block::Kind::begin:
                w.file = std::move(block.opened[nextOpened].first);
                w.path = std::move(block.opened[nextOpened].second);
                ++nextOpened;
                w.size = 0;
                if (written_) w.hash.reset();
                break;
            case Block::Kind::data:
                if (!w.file.write(block.bytes.data() + op.offset, op.size)) {
                    fail("Could not write " + w.path + " (disk full?)");
                    break;
                }
                if (written_) w.hash.add(std::string_view(block.bytes.data() + op.offset, op.size));
                w.size += op.size;
                break;
            case Block::Kind::end:
                if (!w.file.close()) {
                    fail("Could not write " + w.path);
                    break;
                }
                if (written_) written_->push_back({std::move(w.path), w.size, w.hash.finish()});
                break;
        }
    }
    block.bytes.clear();
    block.ops.clear();
    block.opened.clear();  // files the writer never began (after a failure) are given up on
}

bool unpackThroughWriter(const std::filesystem::path& folder, std::string& error,
                         const UnpackLimits& limits,
                         const std::function<bool(UnpackWriter&)>& read) {
    if (!checkUnpackFolder(folder, error)) return false;
    UnpackWriter writer(limits.written);
    const bool ok = read(writer);
    std::string writeError;
    // Runs even when `read` failed; if the writing went well, `error` stays as `read` left it.
    if (!writer.finish(writeError)) {
        error = writeError;
        return false;
    }
    return ok;
}

}  // namespace launcher
