// A datafile that gives back whatever it loaded when it goes, so tests leak none of it.
#pragma once

#include "media/data_file.hpp"

class OwnedDataFile : public DataFile {
public:
    using DataFile::DataFile;
    ~OwnedDataFile() { unloadAll(); }
    OwnedDataFile(const OwnedDataFile&) = delete;
    OwnedDataFile& operator=(const OwnedDataFile&) = delete;
};
