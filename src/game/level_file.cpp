// Level files: a version line, the settings header of version 3, then two-byte cell records.
#include "game/board.hpp"

#include "core/file_reading.hpp"
#include "core/log_channel.hpp"
#include "media/data_file.hpp"
#include "platform/file_replace.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

// The highest cell a record may name; the writer writes every cell, so the reader takes them.
constexpr int lastRecordCell = CirclesBase::cellCount - 1;

// One two-byte record, high byte first; false when the stream ran out within it.
bool readRecord(std::istream& in, int& index, int& type) {
    // Both bytes are read before the check, so a stream that ends after one byte also fails.
    const auto high = in.get();
    const auto low = in.get();
    if (!in)
        return false;
    // The top 11 bits are the cell index and the low 5 the type: bytes 0x01 0x23 give 0x0123 =
    // 291, so index 9 and type 3.
    const unsigned value = unsigned(high & 0xFF) << 8 | unsigned(low & 0xFF);
    index = int(value >> 5);
    type = int(value & 31);
    return true;
}

void writeRecords(std::ostream& out, const Circle* cells) {
    for (int i = 0; i < CirclesBase::cellCount; ++i) {
        if (cells[i].type <= 0)
            continue;
        // The record is the cell index times 32 plus the type, the reverse of readRecord's split;
        // cells of type 0 or below are not written.
        const unsigned value = unsigned(i) * 32 + unsigned(cells[i].type);
        out.put(char(value >> 8 & 0xFF));
        out.put(char(value & 0xFF));
    }
}

// A failed save leaves the old file whole, and no half-written level beside it that the
// editor's list of maps would show.
bool replaceFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    // The whole level is built in memory and handed over in one call.
    std::ostringstream out;
    write(out);
    if (platform::replaceFileContent(path, out.str()))
        return true;
    errorLog << "Warning, could not save level \"" << path << "\".\n";
    return false;
}

} // namespace

void CirclesBase::loadLevelFromDataFile(const std::string& name, DataFile& data) {
    // The board is cleared before the lookup, so a missing name leaves an empty board.
    rotation = 0.0f;
    reset();
    const std::optional<std::string_view> bytes = data.bytes(name);
    if (!bytes)
        return;
    std::istringstream in{std::string(*bytes)};
    readLevel(in);
}

bool CirclesBase::loadLevelFromFile(const std::string& path) {
    // The read is capped at levelFileLimit; on failure the board is still cleared and false is
    // returned.
    const std::optional<std::string> text = readPlayerFile(path, levelFileLimit);
    if (!text) {
        rotation = 0.0f;
        reset();
        return false;
    }
    std::istringstream in(*text);
    loadLevel(in);
    return true;
}

void CirclesBase::loadLevel(std::istream& in) {
    rotation = 0.0f;
    reset();
    readLevel(in);
}

void CirclesBase::readLevel(std::istream& in) {
    const auto first = in.get();
    // A leading 'v' selects the format; an unknown version number reads no cells, yet colors and
    // the timer are still set below.
    if (first == 'v') {
        int version = 0;
        in >> version;
        // Consumes the line feed after the version number, so the next read starts on the header
        // or the records.
        in.get();
        if (version == 1)
            readCellsV1(in);
        else if (version == 2)
            readCellsV2(in);
        else if (version == 3)
            readCellsV3(in);
    } else if (in) {
        // Without a version line the text is read as version 1 from its first character.
        in.unget();
        readCellsV1(in);
    }

    // The colour list is rebuilt from the cells in board order, each colour between BLACK and
    // YELLOW once.
    colors.clear();
    for (const Circle& cell : cellArray) {
        if (cell.type >= BLACK && cell.type <= YELLOW &&
            std::find(colors.begin(), colors.end(), cell.type) == colors.end())
            colors.push_back(cell.type);
    }
    startReproductionTimer(settings.reproductionTimeMax);
}

void CirclesBase::readCellsV1(std::istream& in) {
    const Circle& centre = cellArray[0];
    // A failed read of the first number leaves x and y at the centre, so that pass is skipped; a
    // missing y or type falls back to the centre's y or NO_BALL.
    while (in.good()) {
        int x = centre.gridX;
        int y = centre.gridY;
        int type = NO_BALL;
        int number = 0;
        if (in >> number) {
            x = number;
            if (in >> number) {
                y = number;
                if (in >> number)
                    type = number;
            }
        }
        if (x == centre.gridX && y == centre.gridY)
            continue;
        Circle* cell = cellAt(x, y);
        // Positions off the grid, the centre cell and types isPlaceableType refuses are passed
        // over.
        if (cell && cell != &cellArray[0] && isPlaceableType(type))
            cell->setType(type);
    }
}

void CirclesBase::readCellsV2(std::istream& in) {
    int index = 0;
    int type = 0;
    while (in.good() && readRecord(in, index, type)) {
        // Index 0 is the centre cell and is never set from a record.
        if (index >= 1 && index <= lastRecordCell && isPlaceableType(type))
            cellArray[std::size_t(index)].setType(type);
    }
}

void CirclesBase::readCellsV3(std::istream& in) {
    // The header ends at its first empty line, which writeLevel puts there; the records follow
    // straight after it.
    readLevelSettings(settings, in);
    readCellsV2(in);
}

void CirclesBase::writeLevel(std::ostream& out) const {
    out << "v3\n";
    writeLevelSettings(out, settings);
    // Each setting line already ends in a line feed, so this one makes the empty line that ends
    // the header.
    out << '\n';
    writeRecords(out, cells());
}

bool CirclesBase::saveLevel(const std::string& path) const {
    return replaceFile(path, [this](std::ostream& out) { writeLevel(out); });
}

bool CirclesBase::saveLevelV2(const std::string& path) const {
    return replaceFile(path, [this](std::ostream& out) {
        out << "v2\n";
        writeRecords(out, cells());
    });
}

bool CirclesBase::saveLevelV1(const std::string& path) const {
    return replaceFile(path, [this](std::ostream& out) {
        out << "v1\n";
        for (const Circle& cell : cellArray) {
            if (cell.type != NO_BALL)
                out << cell.gridX << ' ' << cell.gridY << '\n' << cell.type << '\n';
        }
    });
}
