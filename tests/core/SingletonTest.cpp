#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> events;

struct Counted {
    Counted() { events.push_back("construct"); }
    ~Counted() { events.push_back("destroy"); }
};

struct Failing {
    Failing() { throw std::runtime_error("factory failed"); }
};

}  // namespace

namespace Component {

struct TestPanel : System::Singleton<TestPanel> {
    static constexpr const char* className = "Component::TestPanel";
    static inline int built = 0;
    TestPanel() : serial(++built) {}
    void setVisible(bool on) { visible = on; }
    int serial;
    bool visible = false;
};

}  // namespace Component

TEST(SingletonTest, AcquireCountsAnExistingObjectAndTheLastReleaseDestroysIt)
{
    events.clear();
    Counted& first = System::acquireInstance<Counted>();
    Counted& again = System::acquireInstance<Counted>();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(System::InstanceSlot<Counted>::count(), 2);
    System::releaseInstance<Counted>();
    EXPECT_EQ(System::getInstance<Counted>(), &first);
    EXPECT_EQ(System::InstanceSlot<Counted>::count(), 1);
    System::releaseInstance<Counted>();
    EXPECT_EQ(System::getInstance<Counted>(), nullptr);
    EXPECT_EQ(System::InstanceSlot<Counted>::count(), 0);
    // A release without an acquire does not drive the count below zero.
    System::releaseInstance<Counted>();
    EXPECT_EQ(System::InstanceSlot<Counted>::count(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"construct", "destroy"}));
}

TEST(SingletonTest, AThrowingConstructorLeavesTheSlotEmptyAndUncounted)
{
    EXPECT_THROW(System::acquireInstance<Failing>(), std::runtime_error);
    EXPECT_EQ(System::getInstance<Failing>(), nullptr);
    EXPECT_EQ(System::InstanceSlot<Failing>::count(), 0);
}

TEST(SingletonTest, RecreateNeedsAnInstanceAndReplacesItKeepingTheCount)
{
    TestSupport::LogCapture log;
    try {
        Component::TestPanel::recreateInstance();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "singleton instance not created.\n\n[Place]\n"
                  "System::Singleton<class Component::TestPanel>::recreateInstance()");
    }
    EXPECT_TRUE(log.contains("ERROR", "Exception",
                             "singleton instance not created."
                             " in System::Singleton<class Component::TestPanel>::recreateInstance()"));

    Component::TestPanel& panel = System::acquireInstance<Component::TestPanel>();
    const int oldSerial = panel.serial;
    Component::TestPanel::recreateInstance();
    Component::TestPanel* now = System::getInstance<Component::TestPanel>();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->serial, oldSerial + 1);
    EXPECT_TRUE(now->visible);
    EXPECT_EQ(System::InstanceSlot<Component::TestPanel>::count(), 1);
    System::releaseInstance<Component::TestPanel>();
    EXPECT_EQ(System::getInstance<Component::TestPanel>(), nullptr);
}
