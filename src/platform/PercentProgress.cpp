// Opens a progress window through the installed maker, or a silent one when none is installed.

#include "platform/PercentProgress.h"

namespace {
class CSilentProgress : public IPercentProgress {
public:
    void SetRange(int, int) override {}
    void SetMessage(const QString&) override {}
    void SetPos(int) override {}
};

PercentProgressFactory& Factory() {
    static PercentProgressFactory factory;
    return factory;
}
} // namespace

void SetPercentProgressFactory(PercentProgressFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<IPercentProgress> OpenPercentProgress(const QString& caption) {
    if (Factory())
        if (auto progress = Factory()(caption))
            return progress;
    return std::make_unique<CSilentProgress>();
}
