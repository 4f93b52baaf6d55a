#pragma once
// An AccurateRip per-disc file as the database lays it out, for a loopback
// server to answer with.

#include "disclookup/DiscIdentity.h"

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace cdtest {

// One pressing's block: a header (track count, the two ids and the freedb
// id, little-endian), then per track its confidence, sum and the sum of
// frame 450 (not used, 0). A file is one or more blocks in a row.
inline QByteArray ArFile(const disclookup::ArDiscId& id,
                         const std::vector<std::pair<int, std::uint32_t>>& tracks) {
    QByteArray b;
    auto le = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>(v >> (8 * i)));
    };
    b.append(static_cast<char>(tracks.size()));
    le(id.id1);
    le(id.id2);
    le(id.cddb);
    for (const auto& [confidence, crc] : tracks) {
        b.append(static_cast<char>(confidence));
        le(crc);
        le(0);
    }
    return b;
}

} // namespace cdtest
