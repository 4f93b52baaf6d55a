#pragma once
// Where things live: the program's own folder, the per-user configuration
// folder and the private folder for temporary files.

#include <QString>

namespace platform {

// The folder of the running program, without a trailing "/".
QString InstallDir();
// Tests point InstallDir at a folder of their own; an empty path restores it.
void SetInstallDirForTesting(const QString& dir);

// Whether the program's folder takes new files: true for a build or a
// portable copy, false for an installed program. When false, nothing is
// written under it and each file it would have held goes to a per-user
// folder instead.
bool InstallDirWritable();

// Where the update check keeps the version file it fetches: InstallDir when
// writable, else the per-user cache folder $XDG_CACHE_HOME/quintrel
// (~/.cache when unset), made on demand.
QString DownloadDir();

// The output folder each page starts with. With a writable InstallDir:
// InstallDir + "/Music", "/Video" or "/DiskMusic". Otherwise the user's
// music or videos folder (the XDG user folders, else ~/Music and ~/Videos)
// + "/Quintrel", and "/Quintrel/DiskMusic" under the music one for CD
// rips. Not made here: the page offers to make it when a run starts.
enum class OutputKind { Audio, Video, CdAudio };
QString DefaultOutputDir(OutputKind kind);

// Where user-made WMV profiles are written: InstallDir/WMVFiles when the
// program's folder is writable (made on demand), else the per-user data
// folder $XDG_DATA_HOME/Quintrel/WMVFiles (~/.local/share when unset), made
// on demand. Nothing is written under an installed program's folder.
QString UserProfileDir();
// The profiles that come with the program: InstallDir/WMVFiles.
QString ShippedProfileDir();

// $XDG_CONFIG_HOME/Quintrel (created on demand): start-up's marker files and
// the component registry.
QString ConfigDir();
// The per-user state folder ($XDG_STATE_HOME/Quintrel, else
// ~/.local/state/Quintrel): what a person may want to read after the
// program has gone, such as the last batch's failures. Made on demand.
QString StateDir();
// The per-user data folder ($XDG_DATA_HOME/Quintrel, else
// ~/.local/share/Quintrel): files the program makes for a person to keep
// using, when the folder they belong beside cannot take them. Made on
// demand; the path is returned even when it could not be made.
QString UserDataDir();

// This running program's private folder for temporary files (mode 0700,
// made with mkdtemp inside a per-user folder under $XDG_RUNTIME_DIR or else
// the cache folder), so two copies of the program never share a temporary
// file. Made on first use and removed when the program ends; empty if it
// cannot be made, and then nothing may fall back to another folder.
QString TempDir();
// Removes the private folders that programs which ended without tidying up
// (killed) left in the per-user folder: those no running program holds.
// Done at start-up and before a new folder is made; how many went.
int RemoveStaleTempDirs();
// Forgets (and removes) the folder, so the next TempDir() makes a new one
// from the environment as it is then.
void ResetTempDirForTesting();

} // namespace platform
