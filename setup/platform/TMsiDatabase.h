#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ostrel {

// A setup database read (or, for the build, changed) through libmsi.
// Integers are given as decimal text and nulls as the empty text, which is
// how every table value reaches the formatter and the condition language.
class TMsiDatabase {
public:
    using Row = std::vector<std::string>;

    ~TMsiDatabase();
    TMsiDatabase(const TMsiDatabase&) = delete;
    TMsiDatabase& operator=(const TMsiDatabase&) = delete;

    // Null with `error` set when the file is no readable database.
    static std::unique_ptr<TMsiDatabase> open(const std::string& path, bool writable, std::string& error);

    bool hasTable(const std::string& table);
    // Rows of a SELECT; false with `error` on a query the database refuses.
    bool select(const std::string& sql, std::vector<Row>& rows, std::string& error);
    // A table's rows, empty when the database has no such table.
    bool table(const std::string& name, const std::string& columns, std::vector<Row>& rows, std::string& error);
    // A stream of the database (an embedded cabinet), whole.
    bool readStream(const std::string& name, std::string& bytes, std::string& error);

    // For the build and patches: run a changing statement, apply a transform,
    // write the changes back.
    bool execute(const std::string& sql, std::string& error);
    bool applyTransform(const std::string& path, std::string& error);
    bool commit(std::string& error);

private:
    struct Handle;
    explicit TMsiDatabase(std::unique_ptr<Handle> h);
    std::unique_ptr<Handle> h_;
};

} // namespace ostrel
