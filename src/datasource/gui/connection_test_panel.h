// The button "Verbindung testen" with the line that tells the result. The test runs on a
// worker thread; the window stays responsive meanwhile.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "datasource/connection_test.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

class CConnectionTestPanel : public QWidget {
    Q_OBJECT
public:
    // attributes gives what is entered at the moment of the click.
    CConnectionTestPanel(std::string driver, std::function<db::DataSourceAttributes()> attributes,
                         QWidget* parent = nullptr);

    void OnTest();
    // Puts button beside "Verbindung testen".
    void AddButton(QPushButton* button);
    bool IsTesting() const { return run.IsRunning(); }

    QPushButton* TestButton() const { return testButton; }
    QLabel* ResultLabel() const { return resultLabel; }

signals:
    void TestFinished(bool succeeded);

private:
    void ShowResult(const db::ConnectionTestResult& result);
    // Makes the window high enough for every control with the result shown.
    void GrowWindowToFit();

    QPushButton* testButton = nullptr;
    QLabel* resultLabel = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    std::string driver;
    std::function<db::DataSourceAttributes()> attributes;
    db::CConnectionTestRun run;
};
