#pragma once

#include <QString>

namespace talvor {

// Where a store keeps its objects: a SQLite file, or memory that lasts as long as the store.
struct StoreDescription {
    enum class Kind { SQLite, InMemory };

    Kind kind = Kind::SQLite;
    // The database file; empty for a memory store.
    QString path;

    static StoreDescription sqlite(QString path) { return {Kind::SQLite, std::move(path)}; }
    static StoreDescription inMemory() { return {Kind::InMemory, {}}; }

    bool operator==(const StoreDescription &) const = default;
};

} // namespace talvor
