#include "QVOneApp.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

// A program for the single-instance tests. The guard's name comes from VELORA_ONEAPP_NAME, so that the
// command line holds only the arguments to hand over. A later instance prints "second", hands its
// arguments over and ends with 0; the first prints "first" and holds the block until its input ends.
// With VELORA_ONEAPP_NO_APP set it guards before making an application object, as the program does.
int main(int argc, char** argv)
{
    std::unique_ptr<QGuiApplication> App;
    if (!qEnvironmentVariableIsSet("VELORA_ONEAPP_NO_APP"))
        App = std::make_unique<QGuiApplication>(argc, argv);
    if (TQVOneApp::CheckInstance(qEnvironmentVariable("VELORA_ONEAPP_NAME"))) {
        std::printf("second\n");
        std::fflush(stdout);
        TQVOneApp::SendParams();
        return 0;
    }
    std::printf("first\n");
    std::fflush(stdout);
    char Line[64];
    while (std::fgets(Line, sizeof Line, stdin)) {
    }
    return 0;
}
