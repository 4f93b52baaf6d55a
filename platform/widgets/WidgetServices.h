#pragma once
// The real services of a program with widgets: message boxes owned by the
// main window, the folder chooser's browser and the system file dialog, the
// desktop's "open", and the property page and About box a hosted control
// asks for. The program installs them at start-up, before any page exists.

namespace platform {

// Installs the services above (see Services.h); what was installed before is
// replaced. In headless mode (QUINTREL_HEADLESS) message boxes and "open" go
// to standard error instead.
void InstallWidgetServices();

} // namespace platform
