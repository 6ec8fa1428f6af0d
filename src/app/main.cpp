// Halvaro, the desktop program. The entry creates the main window, whose
// start-up sequence runs the splash, the first-run language choice and the
// login, and then runs the event loop until the main window closes.

#include <cstdio>
#include <exception>

#include "app/application.h"
#include "app/device_link.h"
#include "app/device_notices.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/startup_options.h"

int main(int argc, char** argv) {
    using namespace halvaro::app;
    // --help, --version and a command line that cannot be used are answered
    // before the application object, which needs a display.
    if (const auto answer = AnswerWithoutWindows(argc, argv)) {
        std::fputs(answer->text.toLocal8Bit().constData(), answer->status == 0 ? stdout : stderr);
        return answer->status;
    }
    HalvaroApplication app(argc, argv);

    const ParsedStartupOptions parsed = ParseStartupOptions(QCoreApplication::arguments());
    if (parsed.helpRequested || parsed.versionRequested) {
        std::printf("%s", qPrintable(parsed.helpRequested ? parsed.usage : VersionText()));
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "halvaro: %s\n\n%s", qPrintable(parsed.error),
                     qPrintable(parsed.usage));
        return 2;
    }
    ApplyStyleBook(app);

    TECGMain main(*parsed.options, MakeDeviceLink(parsed.options->emulatedModel));
    try {
        if (!main.FormCreate()) return main.exitCode();
        // Demo mode that cannot run says so and goes on without a monitor.
        ShowLinkUnavailableMessage(main.messageBox(), main.link());
    } catch (const std::exception& e) {
        ShowMessage(nullptr, QString::fromLocal8Bit(e.what()), TMessageBoxForm::kError);
        return 1;
    }
    // LATER: the BLE link window, the two settings windows, the averages
    // window and the report window are created here, in that order.
    return app.exec();
}
