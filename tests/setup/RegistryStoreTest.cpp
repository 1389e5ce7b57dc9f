// The registry store under crashes and concurrent writers, run by real
// writer processes in a sandbox.
#include "SetupTestSupport.h"
#include "platform/TRegistry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The writer process uses this same key path; the crash test reads it under LocalMachine and the
// concurrent test under CurrentUser.
const char* const kKey = "SOFTWARE\\Tervanis\\Crash";

// The generation a uniform value holds; -1 for a value that mixes two.
long generationOf(const std::string& value)
{
    // The unit is the leading text up to and including the first semicolon. Every later slice of
    // that length must match it, and a short last slice is compared only against the start of the
    // unit. Example: "12;12;1" gives unit "12;" and slices "12;", "12;" and "1" (matching "1"), so
    // the result is 12. "12;13;" fails at the second slice and gives -1, as does any value without
    // a semicolon.
    size_t semicolon = value.find(';');
    if (semicolon == std::string::npos) return -1;
    const std::string unit = value.substr(0, semicolon + 1);
    for (size_t at = 0; at < value.size(); at += unit.size())
        if (value.compare(at, unit.size(), unit, 0, std::min(unit.size(), value.size() - at)) != 0) return -1;
    return std::stol(unit);
}

// Each round starts a writer that keeps rewriting "Big" with rising generations, kills it with
// SIGKILL at a random moment, and then requires one whole generation that is never older than the
// last one seen. The fixed seed makes the pause sequence the same on every run.
TEST(RegistryStore, AWriterKilledAtRandomMomentsLeavesTheOldOrTheNewContent)
{
    TempFolder t;
    ScopedEnvironment sandbox("OSTREL_SANDBOX", t / "sandbox");
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> pause(0, 30000); // microseconds
    // Highest generation read so far. The writer continues from the stored generation plus one, so
    // generations keep rising across rounds, and 0 means nothing has been seen yet.
    long seen = 0;
    for (int round = 0; round < 40; ++round) {
        int pid = startProcess(ZELVO_REGISTRY_WRITER, {"generations", "300000"});
        // On a busy machine a writer can need longer than the longest pause
        // just to start: the pause runs from its first write of a new
        // generation, so every round kills it among its writes.
        for (int wait = 0; wait < 5000; ++wait) {
            TRegistry::Value v;
            // A missing value or a mixed one (-1) does not end the wait; only a generation newer
            // than seen does.
            if (TRegistry::lookup(TRegistry::Root::LocalMachine, kKey, "Big", v) == TRegistry::Status::Found &&
                generationOf(v.data) > seen)
                break;
            usleep(1000);
        }
        usleep(useconds_t(pause(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A writer that ends by itself returns 1 on a failed write; it must instead have been
        // killed mid-run.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own in round " << round;

        TRegistry::Value v;
        TRegistry::Status s = TRegistry::lookup(TRegistry::Root::LocalMachine, kKey, "Big", v);
        // The store must still parse after a kill at any moment.
        ASSERT_NE(s, TRegistry::Status::ReadError) << "round " << round;
        // Absence is allowed only while no generation has ever been read.
        if (s != TRegistry::Status::Found) {
            EXPECT_EQ(seen, 0) << "a value once written never disappears";
            continue;
        }
        long generation = generationOf(v.data);
        // A mixed value gives -1, which fails here because seen is never below 0.
        ASSERT_GE(generation, seen) << "round " << round << ": damaged or older content";
        seen = generation;
    }
    EXPECT_GT(seen, 0);
    // The seeded values survive every rewrite of the machine root.
    EXPECT_FALSE(
        TRegistry::readString(TRegistry::Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir")
            .empty());
    // Killed writers leave no temporaries behind once the store is written again.
    ASSERT_TRUE(TRegistry::write(TRegistry::Root::LocalMachine, kKey, "After", {TRegistry::Type::String, "x"}));
    // The whole folder holding the machine store file is scanned, so any leftover name containing
    // ".tmp." fails.
    for (const std::string& name : listFolder(folderOf(TRegistry::storeFile(TRegistry::Root::LocalMachine))))
        EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
}

// Two processes write 150 distinct Number values each into the same CurrentUser key at the same
// time. All 300 must then be present with their own index as data, so neither writer's store
// rewrite dropped the other's values.
TEST(RegistryStore, TwoWritersAtOnceLoseNoValue)
{
    TempFolder t;
    ScopedEnvironment sandbox("OSTREL_SANDBOX", t / "sandbox");
    const int n = 150;
    int a = startProcess(ZELVO_REGISTRY_WRITER, {"distinct", "A", std::to_string(n)});
    int b = startProcess(ZELVO_REGISTRY_WRITER, {"distinct", "B", std::to_string(n)});
    for (int pid : {a, b}) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Exit code 0 means every write in that writer reported success.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* prefix : {"A", "B"})
        for (int i = 0; i < n; ++i) {
            TRegistry::Value v;
            ASSERT_EQ(TRegistry::lookup(TRegistry::Root::CurrentUser, kKey, prefix + std::string("_") + std::to_string(i), v),
                      TRegistry::Status::Found)
                << prefix << i;
            EXPECT_EQ(v.type, TRegistry::Type::Number);
            EXPECT_EQ(v.data, std::to_string(i));
        }
}

TEST(RegistryStore, KeysExistApartFromValuesAndADamagedStoreIsNeitherReadNorOverwritten)
{
    TempFolder t;
    ScopedEnvironment sandbox("OSTREL_SANDBOX", t / "sandbox");
    using R = TRegistry::Root;
    TRegistry::Value v;
    // NoKey is distinct from NoValue: a missing key is reported differently from a key without the
    // value.
    EXPECT_EQ(TRegistry::lookup(R::Users, "Empty\\Key", "x", v), TRegistry::Status::NoKey);
    ASSERT_TRUE(TRegistry::createKey(R::Users, "Empty\\Key"));
    // Key names match regardless of case, so the created empty key is found and only the value is
    // missing.
    EXPECT_EQ(TRegistry::lookup(R::Users, "empty\\KEY", "x", v), TRegistry::Status::NoValue);
    // The data holds a zero byte, so the store must keep binary data at its exact length of 3.
    ASSERT_TRUE(TRegistry::write(R::Users, "A\\B\\C", "v", {TRegistry::Type::Binary, std::string("\0\1\2", 3)}));
    EXPECT_EQ(TRegistry::lookup(R::Users, "A\\B", "v", v), TRegistry::Status::NoValue) << "parents come with a key";
    ASSERT_EQ(TRegistry::lookup(R::Users, "A\\B\\C", "v", v), TRegistry::Status::Found);
    EXPECT_EQ(v.data, std::string("\0\1\2", 3));

    const std::string file = TRegistry::storeFile(R::Users);
    std::string whole = readFile(file);
    // Dropping the last 4 bytes damages the store file.
    const std::string cut = whole.substr(0, whole.size() - 4);
    writeFile(file, cut);
    EXPECT_EQ(TRegistry::lookup(R::Users, "A\\B\\C", "v", v), TRegistry::Status::ReadError);
    // A write to a damaged store fails instead of replacing it.
    EXPECT_FALSE(TRegistry::write(R::Users, "A", "new", {TRegistry::Type::String, "x"}));
    EXPECT_EQ(readFile(file), cut) << "the damaged file is kept for repair";

    // A store from before keys were recorded still reads.
    writeFile(TRegistry::storeFile(R::ClassesRoot), "Old\\\\Key\tName\tSZ\tvalue\n");
    EXPECT_EQ(TRegistry::readString(R::ClassesRoot, "old\\key", "name"), "value");
    // NoValue rather than NoKey shows that the parent key "Old" is treated as existing.
    EXPECT_EQ(TRegistry::lookup(R::ClassesRoot, "Old", "Name", v), TRegistry::Status::NoValue);
}

TEST(RegistryStore, TheMachineSeedsAnswerEvenWhereTheMachineFolderCannotBeWritten)
{
    TempFolder t;
    ScopedEnvironment sandbox("OSTREL_SANDBOX", t / "sandbox");
    // A plain file at var/lib blocks creating the machine data folder beneath it.
    writeFile(t / "sandbox/var/lib", "a file where the machine's data folder would be");
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    // Seeded machine values resolve to paths inside the sandbox: ProgramFilesDir to sandbox/opt,
    // and CommonFilesDir in the 32-bit view to sandbox/usr/local/lib.
    EXPECT_EQ(TRegistry::readString(TRegistry::Root::LocalMachine, key, "ProgramFilesDir"), t / "sandbox/opt");
    EXPECT_EQ(TRegistry::readString(TRegistry::Root::LocalMachine, key, "CommonFilesDir", TRegistry::View::Bits32),
              t / "sandbox/usr/local/lib");
    EXPECT_FALSE(TRegistry::write(TRegistry::Root::LocalMachine, key, "New", {TRegistry::Type::String, "x"}));
}

} // namespace
