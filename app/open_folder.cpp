#include "app/open_folder.hpp"

#include <QDesktopServices>
#include <QUrl>

#include "core/folder_messages.hpp"
#include "platform/output_folder.hpp"

namespace tovimo {

namespace {

QString real_folder() {
    const std::u8string path = real_path(kOutputFolderText).generic_u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(path.data()),
                             static_cast<qsizetype>(path.size()));
}

}  // namespace

Status open_output_folder() {
    const std::string shown = shown_output_folder();
    if (Status ready = prepare_output_folder(); !ready)
        return Status::failure(folder_not_opened(shown, ready.message()));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(real_folder())))
        return Status::failure(folder_not_opened(shown, kNoFileManager));
    return Status::success();
}

QString open_folder_tooltip() { return QStringLiteral("打开 ") + real_folder(); }

}  // namespace tovimo
