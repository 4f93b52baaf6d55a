#pragma once
// The program's place in the user's session: shutting the machine down
// through the login manager. Only the program links this part (it needs
// D-Bus); the command-line tools and the pages do not.

namespace platform {

// Installs the real System service (see Services.h).
void InstallSessionServices();

} // namespace platform
