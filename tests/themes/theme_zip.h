#pragma once
// Zip archives that theme tests write with libarchive, and small PNG pictures.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel::test {

struct ZipEntry {
    std::string name;
    QByteArray data;
    bool stored = false;  // else deflated
};

// Writes the entries as a zip file; false on any libarchive failure.
bool WriteZip(const QString& path, const std::vector<ZipEntry>& entries);

// One entry of `size` bytes produced in pieces by `fill` (offset, piece), deflated:
// large entries without holding them in memory.
bool WriteZipStream(const QString& path, const std::vector<ZipEntry>& before, const std::string& name,
                    uint64_t size, const std::function<void(uint64_t, QByteArray&)>& fill);

// Replaces the uncompressed size that the central directory and the local
// header state for `name` (zip files without zip64 fields). False when absent.
bool PatchZipStatedSize(QByteArray& zip, const std::string& name, uint32_t size);

// A PNG of one colour; width x height.
QByteArray SolidPng(int width, int height, QColor colour);

// "theme.cfg" text from lines, each ended by CR LF.
QByteArray CrLfText(const std::vector<std::string>& lines);

}  // namespace quorvel::test
