// Where a Qt test writes its files, and how it runs a command-line tool.
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

// A file in the test program's own scratch folder (QtTestMain makes it and points TMPDIR at it):
// two runs side by side never share one.
inline QString ScratchPath(const QString& name) { return QDir::tempPath() + QLatin1Char('/') + name; }
inline std::string ScratchFile(const std::string& name) {
    return ScratchPath(QString::fromStdString(name)).toStdString();
}

// Runs a tool to its end, however long a loaded machine takes (ctest's timeout bounds the
// test); its standard output, or nothing when it could not be started.
inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
