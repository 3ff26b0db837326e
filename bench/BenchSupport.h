// What the benchmark programs that drive the window share.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <memory>
#include <vector>

namespace bench {

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The application on Qt's offscreen platform unless another is asked for, with the user's
// character classes, as the program starts.
inline std::unique_ptr<QApplication> StartApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    auto application = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_CTYPE, "");
    return application;
}

}  // namespace bench
