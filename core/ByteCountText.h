#pragma once

#include <QString>

namespace talvor {

enum class ByteCountStyle {
    // Decimal units (1 KB = 1000 bytes), one decimal: "1.2 KB", "4.7 GB", "1.0 MB".
    File,
    // Binary units (1 KB = 1024 bytes), as memory is sold: "16 GB"; a decimal only where the
    // figure is not whole ("1.5 GB").
    Memory,
};

// A byte count as the user reads a size, in the interface language: "0 bytes", "1 byte",
// "83 bytes", then units; in Russian with its plural forms ("1 байт", "83 байта", "25 байт",
// "1,2 КБ").
QString byteCountText(qint64 bytes, ByteCountStyle style = ByteCountStyle::File);

} // namespace talvor
