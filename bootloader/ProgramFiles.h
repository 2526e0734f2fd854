#pragma once
// The panel's files the boot loader works with: the storage root, the program
// folders with their firmware, the program files copied at the end of an upload.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace boot {

// "\Hard Disk\" when that folder exists under the volume root, otherwise "\".
// Decided anew on every call, as the panel's path builder does.
bool storageRootIsHardDisk();
std::string storageRootHostPath();

// Folders named "CAN_DRYER_P???" (any case) in the storage root, sorted, at most 50.
constexpr size_t kMaxProgramFolders = 50;
std::vector<std::string> programFolders();
std::string programFolderHostPath(const std::string& folderName);

struct FolderFile {
    std::string name;
    uint64_t size = 0;
};

// The files (not folders) of a folder, sorted by name without regard to case.
std::vector<FolderFile> folderFiles(const std::string& hostDir);

// The name of a firmware file as it is on disk ("di.hex" for "DI.HEX"), or empty when
// the folder's "*.hex" files hold no such name.
std::string findFirmware(const std::vector<FolderFile>& files, std::string_view name);

// The language folder "Languages" exists in the storage root.
bool languageInstalled();

// The upload dialog's opening lines: the selection and one line per folder file.
std::vector<std::string> programListingLines(const std::string& folderName, const std::vector<FolderFile>& files);

// Copied from the program folder into the storage root at the end of an upload.
extern const std::string_view kProgramFiles[3];

// Opens a file for reading only when it is a regular file, without blocking: a named
// pipe put in a firmware file's place would otherwise hold open() for good. Returns
// the descriptor (st filled when given) or -1.
int openRegularFile(const std::string& path, struct stat* st = nullptr);

// Copies one file, replacing the one in toDir (matched without regard to case) only
// once the copy is complete. Returns false when it could not.
bool copyProgramFile(const std::string& fromDir, const std::string& toDir, std::string_view name);

// Host path of a program file of the storage root ("StartDryer.exe"), or empty when
// it is not there as a regular file.
std::string storageProgramPath(std::string_view name);

} // namespace boot
