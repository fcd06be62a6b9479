// Stands in for the office helper: logs every request as "<pid> <cmd>" to the file named by its argument
// and answers it, except while "<file>.hang" exists, when it never answers (like a helper stuck in a hung
// office). "die" ends it without an answer; "drip" writes a byte now and then and "flood" writes as fast as
// it can, both without ever ending the line.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QString LogName = QString::fromLocal8Bit(argv[1]);
    std::string Line;
    while (std::getline(std::cin, Line)) {
        const QJsonObject Request = QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object();
        const QString Command = Request["cmd"].toString();
        QFile Log(LogName);
        if (Log.open(QIODevice::Append))
            Log.write(QByteArray::number(qint64(getpid())) + ' ' + Command.toUtf8() + '\n');
        Log.close();
        if (Command == "die")
            return 0;
        if (Command == "drip" || Command == "flood") {
            const std::string Chunk(Command == "drip" ? 1 : 65536, 'x');
            for (;;) {
                std::cout << Chunk << std::flush;
                if (Command == "drip")
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        while (QFile::exists(LogName + ".hang"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QJsonObject Answer{{"id", Request["id"]}, {"ok", true}, {"cmd", Command}};
        std::cout << QJsonDocument(Answer).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    return 0;
}
