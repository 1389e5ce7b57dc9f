/*
 * Wraps a libmsi database handle behind TMsiDatabase. Each query method builds a libmsi query per
 * call and turns every GError into a message in the caller's `error`. select and table also copy
 * the fetched records into rows of strings. GPtr releases each GObject when it leaves scope,
 * including on early returns, and take frees each GError once its message has been read.
 */
#include "TMsiDatabase.h"

#include <libmsi.h>

namespace ostrel {

namespace {

// Takes a GError's message and frees it.
std::string take(GError*& e, const std::string& fallback)
{
    // The fallback is used when there is no error or no message. Setting e back to null lets the
    // same variable be passed to the next libmsi call.
    std::string m = e && e->message ? e->message : fallback;
    if (e) g_error_free(e);
    e = nullptr;
    return m;
}

template <typename T> struct Unref {
    void operator()(T* p) const
    {
        // Unref tolerates null, so an empty GPtr can be destroyed without a check.
        if (p) g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, Unref<T>>;

} // namespace

struct TMsiDatabase::Handle {
    GPtr<LibmsiDatabase> db;
};

TMsiDatabase::TMsiDatabase(std::unique_ptr<Handle> h) : h_(std::move(h)) { }
TMsiDatabase::~TMsiDatabase() = default;

std::unique_ptr<TMsiDatabase> TMsiDatabase::open(const std::string& path, bool writable, std::string& error)
{
    GError* e = nullptr;
    // Writing in place: libmsi persists into the file it was opened from.
    LibmsiDatabase* db = libmsi_database_new(path.c_str(), writable ? LIBMSI_DB_FLAGS_TRANSACT : LIBMSI_DB_FLAGS_READONLY,
                                             writable ? path.c_str() : nullptr, &e);
    if (!db) {
        error = "Cannot open setup database " + path + ": " + take(e, "not a setup database");
        return nullptr;
    }
    auto h = std::make_unique<Handle>();
    h->db.reset(db);
    return std::unique_ptr<TMsiDatabase>(new TMsiDatabase(std::move(h)));
}

bool TMsiDatabase::hasTable(const std::string& table)
{
    GError* e = nullptr;
    gboolean persistent = libmsi_database_is_table_persistent(h_->db.get(), table.c_str(), &e);
    // A failed lookup and a table that is not reported persistent both count as absent.
    bool found = e == nullptr && persistent;
    take(e, "");
    return found;
}

bool TMsiDatabase::select(const std::string& sql, std::vector<Row>& rows, std::string& error)
{
    // rows starts empty; if fetching fails partway, the rows read so far stay in it.
    rows.clear();
    GError* e = nullptr;
    GPtr<LibmsiQuery> q(libmsi_query_new(h_->db.get(), sql.c_str(), &e));
    if (!q || !libmsi_query_execute(q.get(), nullptr, &e)) {
        error = "Query failed (" + sql + "): " + take(e, "refused");
        return false;
    }
    // If the column types cannot be read, types stays null and every non-null field is read as a
    // string.
    GPtr<LibmsiRecord> types(libmsi_query_get_column_info(q.get(), LIBMSI_COL_INFO_TYPES, &e));
    take(e, "");
    for (;;) {
        GPtr<LibmsiRecord> rec(libmsi_query_fetch(q.get(), &e));
        if (!rec) break;
        guint n = libmsi_record_get_field_count(rec.get());
        Row row;
        // libmsi numbers record fields from 1.
        for (guint f = 1; f <= n; ++f) {
            // A null field becomes an empty string, which cannot be told apart from empty text.
            if (libmsi_record_is_null(rec.get(), f)) {
                row.emplace_back();
                continue;
            }
            gchar* type = types ? libmsi_record_get_string(types.get(), f) : nullptr;
            // A column whose type string starts with "i" or "I" is an integer column, and its
            // value is written in decimal, so 42 becomes "42".
            bool integer = type && (type[0] == 'i' || type[0] == 'I');
            g_free(type);
            if (integer) {
                row.push_back(std::to_string(libmsi_record_get_int(rec.get(), f)));
            } else {
                gchar* s = libmsi_record_get_string(rec.get(), f);
                row.emplace_back(s ? s : "");
                g_free(s);
            }
        }
        rows.push_back(std::move(row));
    }
    // The end of the rows comes without an error; anything else is one.
    if (e) {
        error = "Reading rows failed (" + sql + "): " + take(e, "");
        return false;
    }
    libmsi_query_close(q.get(), nullptr);
    return true;
}

bool TMsiDatabase::table(const std::string& name, const std::string& columns, std::vector<Row>& rows, std::string& error)
{
    rows.clear();
    // A missing table is not an error: rows stays empty and the result is true.
    if (!hasTable(name)) return true;
    // The table name is quoted with backquotes; the columns go into the statement exactly as
    // written.
    return select("SELECT " + columns + " FROM `" + name + "`", rows, error);
}

bool TMsiDatabase::readStream(const std::string& name, std::string& bytes, std::string& error)
{
    bytes.clear();
    GError* e = nullptr;
    // The stream name is bound as a query parameter and is not spliced into the SQL.
    GPtr<LibmsiQuery> q(libmsi_query_new(h_->db.get(), "SELECT `Data` FROM `_Streams` WHERE `Name` = ?", &e));
    GPtr<LibmsiRecord> key(libmsi_record_new(1));
    libmsi_record_set_string(key.get(), 1, name.c_str());
    if (!q || !libmsi_query_execute(q.get(), key.get(), &e)) {
        error = "Cannot read stream " + name + ": " + take(e, "refused");
        return false;
    }
    GPtr<LibmsiRecord> rec(libmsi_query_fetch(q.get(), &e));
    if (!rec) {
        error = "The setup database has no stream " + name;
        take(e, "");
        return false;
    }
    GPtr<GInputStream> in(libmsi_record_get_stream(rec.get(), 1));
    if (!in) {
        error = "Cannot read stream " + name;
        return false;
    }
    // The stream is copied into `bytes` in chunks of up to 64 KiB, using a buffer on the stack.
    char buffer[1 << 16];
    for (;;) {
        gssize n = g_input_stream_read(in.get(), buffer, sizeof buffer, nullptr, &e);
        // A negative count is a read error and a count of zero ends the stream.
        if (n < 0) {
            error = "Reading stream " + name + " failed: " + take(e, "");
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    libmsi_query_close(q.get(), nullptr);
    return true;
}

bool TMsiDatabase::execute(const std::string& sql, std::string& error)
{
    GError* e = nullptr;
    GPtr<LibmsiQuery> q(libmsi_query_new(h_->db.get(), sql.c_str(), &e));
    if (!q || !libmsi_query_execute(q.get(), nullptr, &e)) {
        error = "Statement failed (" + sql + "): " + take(e, "refused");
        return false;
    }
    libmsi_query_close(q.get(), nullptr);
    return true;
}

bool TMsiDatabase::applyTransform(const std::string& path, std::string& error)
{
    GError* e = nullptr;
    if (!libmsi_database_apply_transform(h_->db.get(), path.c_str(), &e)) {
        error = "Cannot apply " + path + ": " + take(e, "not a transform this installer can read");
        return false;
    }
    return true;
}

bool TMsiDatabase::commit(std::string& error)
{
    GError* e = nullptr;
    // The pending changes are written through libmsi; a failure is reported with libmsi's message.
    if (!libmsi_database_commit(h_->db.get(), &e)) {
        error = "Cannot write the setup database: " + take(e, "refused");
        return false;
    }
    return true;
}

} // namespace ostrel
