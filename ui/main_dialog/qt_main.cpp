// The dialog program on Linux desktops: the application object and its
// dialogs on the Qt backend of the framework. A crash report is shown by a
// second process of this program, which the crash handler starts.
#include <QApplication>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

#include "crash/crash_handler.h"
#include "ui/framework/application_entry.h"
#include "ui/framework/qt/qt_window_system.h"
#include "ui/main_dialog/dialog_command_line.h"
#include "ui/main_dialog/dialog_layouts.h"
#include "ui/main_dialog/resource_ids.h"
#include "ui/resources/program_icon_qt.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);  // takes Qt's own options
  QApplication::setApplicationName(QStringLiteral("quenvarix"));
  QApplication::setDesktopFileName(QStringLiteral("quenvarix"));
  qv::ui::UseJapaneseQtTexts();

  // The running executable itself, whatever its path.
  static const char* const kViewer[] = {"quenvarix", qv::kShowCrashReportOption,
                                        nullptr};
  qv::ShowCrashReportsWith("/proc/self/exe", kViewer);

  const std::map<int, QIcon> icons = {{qv::IDR_MAINFRAME, qv::ProgramQIcon()}};
  QApplication::setWindowIcon(icons.at(qv::IDR_MAINFRAME));
  qv::ui::QtWindowSystem windows(qv::ProgramDialogLayouts(), icons);
  qv::ui::UseWindowSystem(&windows);

  std::vector<std::string> arguments;
  const QStringList given = QApplication::arguments();
  for (qsizetype i = 1; i < given.size(); ++i) {
    arguments.push_back(given[i].toStdString());
  }
  const int status = qv::ui::RunApplication(std::move(arguments));
  qv::ui::UseWindowSystem(nullptr);
  return status;
}
