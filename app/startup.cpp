#include "app/startup.hpp"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>
#include <iostream>

#include "app/icon_data.hpp"
#include "app/mix_editor.hpp"
#include "core/folder_messages.hpp"
#include "platform/output_folder.hpp"
#include "platform/single_instance.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo {

namespace {

// Whether the toolkit will find a screen to show a message box on. Asked
// before a QApplication exists, since creating one without a display aborts.
bool display_available() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) return platform.startsWith("xcb") || platform.startsWith("wayland");
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

void report_start_failure(int argc, char** argv, const std::string& message) {
    std::cerr << "tovimo: " << message << '\n';
    if (!display_available()) return;
    const QApplication app(argc, argv);
    QMessageBox::critical(
        nullptr,
        QString::fromUtf8(kWindowTitle.data(), static_cast<qsizetype>(kWindowTitle.size())),
        QString::fromStdString(message));
}

}  // namespace

bool install_icon(QWidget& window) {
    // Decoded and loaded in memory: start-up writes nothing into the working
    // folder, so a user's own file there is never touched.
    const QByteArray bytes = QByteArray::fromBase64(
        QByteArray::fromRawData(img1.data(), static_cast<qsizetype>(img1.size())));
    QPixmap pixmap;
    if (!pixmap.loadFromData(bytes, "ICO")) return false;
    window.setWindowIcon(QIcon(pixmap));
    return true;
}

std::unique_ptr<MainWindow> build_window(ProgramState& state, Collaborators collaborators) {
    state.readyfor_print.clear();
    state.tishu = 100;
    // The mix buttons take their texts from the saved mixes.
    const LoadedMixes mixes =
        collaborators.mix_store != nullptr ? collaborators.mix_store->load() : LoadedMixes{};
    state.mixes = mixes.mixes;
    // The choices of the last run, before the controls show them.
    const LoadedSettings settings =
        collaborators.settings != nullptr ? collaborators.settings->load() : LoadedSettings{};
    apply_settings(state, settings.values);
    auto window = std::make_unique<MainWindow>(state, collaborators);
    install_icon(*window);
    window->create_widgets();
    // "编辑组合…" opens the editor; what it saves shows on the third page at once.
    if (MixStore* store = collaborators.mix_store) {
        window->set_mix_editor([&state, store](MainWindow& shown) {
            if (edit_mixes(&shown, state.mixes, *store)) shown.refresh_mixes();
        });
    }
    // The teacher reads these before pressing anything, in place of the about
    // text, which would push them out of the three lines the box shows (the
    // title bar still carries the version): a blocked output folder, then a
    // mixes or settings file that could not be read, each said once here.
    std::string notice;
    if (output_folder_blocked())
        notice = folder_blocked_notice(shown_output_folder(), output_folder_is_link());
    for (const std::string* file_notice : {&mixes.notice, &settings.notice})
        if (!file_notice->empty()) notice += (notice.empty() ? "" : "\n") + *file_notice;
    // The files a generation ended midway had hidden, back now.
    if (const std::string back =
            files_back_line(collaborators.spreadsheet.settle_ended_generations());
        !back.empty()) {
        notice += (notice.empty() ? "" : "\n") + back;
    }
    if (!notice.empty()) {
        if (auto* t1 = window->findChild<QPlainTextEdit*>(QStringLiteral("t1")))
            t1->setPlainText(QString::fromStdString(notice));
    }
    return window;
}

void bring_to_front(QWidget& window) {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

int run_program(int argc, char** argv, Collaborators collaborators) {
    // Two copies would write the same workbooks, each printing what the other
    // saved last: a second start only brings the first one's window forward.
    SingleInstance instance(QStringLiteral("tovimo"));
    if (!instance.first()) {
        const QCoreApplication knocking(argc, argv);
        if (!instance.knock()) std::cerr << "tovimo: already running\n";
        return 0;
    }
    if (const Status folder = ensure_output_folder(); !folder) {
        report_start_failure(argc, argv, folder.message());
        return 1;
    }
    QApplication app(argc, argv);
    ProgramState state;
    const std::unique_ptr<MainWindow> window = build_window(state, collaborators);
    instance.listen([w = window.get()] { bring_to_front(*w); });
    window->show();
    return QApplication::exec();
}

}  // namespace tovimo
