// Precompiled for every target of some size: the standard library and, where the
// target sees them, Qt and GoogleTest. Only speeds up the build; every source still
// includes what it uses.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(TERVEL_PCH_QT_WIDGETS)
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#endif
#if defined(TERVEL_PCH_QT_GUI)
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#endif
#if defined(TERVEL_PCH_QT_CORE)
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#endif
#if defined(TERVEL_PCH_GTEST)
#include <gtest/gtest.h>
#endif
