#pragma once

#include <atomic>
#include <memory>
#include <vector>

/** Hands immutable objects from one writer thread to the audio thread.

    The writer publishes a whole new object with one pointer swap; the audio
    thread reads the current one without waiting, allocating or locking. An
    object the audio thread may still be reading is never deleted: the audio
    thread brackets each block with enterBlock/leaveBlock (an odd count while it
    is inside one), and the writer deletes a replaced object only once the
    block that might have seen it has ended. Deletion happens on the writer's
    thread, at its next publish or collect.

    One writer thread and one reading thread; the writer may also read.
*/
template <typename Snapshot>
class SnapshotExchange
{
public:
    SnapshotExchange() = default;
    ~SnapshotExchange()
    {
        delete current.load();
    }

    /** Makes next the object the audio thread reads from its next look on. */
    void publish (std::unique_ptr<const Snapshot> next)
    {
        auto* old = current.exchange (next.release(), std::memory_order_seq_cst);
        // Read after the swap: an even count means no block is under way that
        // began before it, so no block can still hold the old object.
        const auto seen = blocks.load (std::memory_order_seq_cst);
        if (old != nullptr)
            retired.push_back ({ std::unique_ptr<const Snapshot> (old), seen });
        collect();
    }

    /** Deletes the replaced objects that no block can be reading any more. */
    void collect()
    {
        const auto now = blocks.load (std::memory_order_seq_cst);
        std::size_t kept = 0;
        for (auto& r : retired)
            if ((r.blockCount & 1) != 0 && r.blockCount == now)
                retired[kept++] = std::move (r);
        retired.resize (kept);
    }

    /** The current object, or null (the audio thread inside a block, or the writer). */
    const Snapshot* get() const noexcept { return current.load (std::memory_order_seq_cst); }

    /** Objects replaced but not yet deleted (for tests). */
    std::size_t getNumRetired() const noexcept { return retired.size(); }

    // Audio thread, around every block that reads get().
    void enterBlock() noexcept { blocks.fetch_add (1, std::memory_order_seq_cst); }
    void leaveBlock() noexcept { blocks.fetch_add (1, std::memory_order_release); }

    /** Brackets a block (audio thread). */
    struct Block
    {
        explicit Block (SnapshotExchange& e) noexcept : exchange (e) { exchange.enterBlock(); }
        ~Block() { exchange.leaveBlock(); }
        SnapshotExchange& exchange;
    };

private:
    std::atomic<const Snapshot*> current { nullptr };
    std::atomic<unsigned long long> blocks { 0 };

    struct Retired
    {
        std::unique_ptr<const Snapshot> object;
        unsigned long long blockCount;
    };
    std::vector<Retired> retired; // writer only
};
