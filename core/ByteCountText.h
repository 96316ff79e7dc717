#pragma once

#include <QString>

namespace talvor {

// A byte count as the user reads a file size, in decimal units in the interface language:
// "0 bytes", "1 byte", "83 bytes", "1.2 KB", "4.7 GB"; in Russian with its plural forms
// ("1 байт", "83 байта", "25 байт", "1,2 КБ").
QString byteCountText(qint64 bytes);

} // namespace talvor
