#include "tests/support/AnswerFixture.h"

#include "datastore/CacheFolders.h"
#include "datastore/DataRoot.h"
#include "webclient/AnswerPolls.h"
#include "webclient/AnswerUpload.h"
#include "webclient/PollTicks.h"

#include <json/writer.h>

#include <functional>
#include <mutex>

using namespace ServiceTesting;

namespace {

// Whatever a poll's callback saw, copied on the poll thread.
template<typename Item> class Recorder {
public:
    void Add(const Item& item)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.push_back(item);
    }
    std::vector<Item> Items()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items;
    }
    size_t Count() { return Items().size(); }

private:
    std::mutex m_lock;
    std::vector<Item> m_items;
};

void OnPhoneAnswer(Query4GAnswerParam* block, void* owner)
{
    static_cast<Recorder<AnswerInfo>*>(owner)->Add(*block->results->back());
}

void OnRaceWinner(Query4GRaceParam* block, void* owner)
{
    static_cast<Recorder<std::string>*>(owner)->Add(block->winner);
}

void OnCardPoll(CardQueryParam* block, void* owner)
{
    static_cast<Recorder<CardList>*>(owner)->Add(*block->cards);
}

class AnswerPollTest : public AnswerServiceTest {
protected:
    void InjectPhoneAnswer(const std::string& uid, const std::string& optionIds, const std::string& name,
                           const std::string& time, bool malformed = false)
    {
        Fields fields = {{"kind", "answer4g"},    {"classid", kClass60}, {"xtid", kMultipleChoice},
                         {"kcid", kFridayLesson}, {"ytlx", kUsage},      {"uid", uid},
                         {"sxda", optionIds},     {"realname", name},    {"create_time", time}};
        if (malformed)
            fields.emplace_back("malformed", "1");
        Control("inject", fields);
    }

    void InjectCard(const std::string& uid, const std::string& key, const std::string& value = "1",
                    bool malformed = false)
    {
        Fields fields = {
            {"kind", "card"}, {"classid", kClass60}, {"uid", uid}, {"key_name", key}, {"key_value", value}};
        if (malformed)
            fields.emplace_back("malformed", "1");
        Control("inject", fields);
    }

    void PrepareAnswerPoll(Query4GAnswerParam& block, Recorder<AnswerInfo>& recorder)
    {
        block.owner = &recorder;
        block.callback = &OnPhoneAnswer;
        block.classid = kClass60;
        block.xtid = kMultipleChoice;
        block.kcid = kFridayLesson;
        block.ytlx = kUsage;
        block.questionType = "duoxt";
        block.interval = 100;
    }

    // A card poll of one exercise of the Friday lesson, reporting to its recorder, with what its block
    // points to.
    struct CardPoll {
        XTInfo exercise;
        CourseResInfo resource;
        Recorder<CardList> recorder;
        CardQueryParam block;
    };

    void PrepareCardPoll(CardPoll& poll, const std::string& xtid)
    {
        poll.exercise = Exercise(xtid);
        poll.resource.kcid = kFridayLesson;
        poll.resource.ytlx = kUsage;
        poll.block.owner = &poll.recorder;
        poll.block.callback = &OnCardPoll;
        poll.block.resource = &poll.resource;
        poll.block.exercise = &poll.exercise;
        poll.block.classid = kClass60;
        poll.block.interval = 100;
    }

    // Ends a poll as its owner does: the stop flag, then the wait for its thread.
    template<typename Block> bool StopPoll(Block& block, DWORD milliseconds = 5000)
    {
        block.stop = 1;
        return WaitForSingleObject(block.thread.Get(), milliseconds) == WAIT_OBJECT_0;
    }

    std::map<std::string, AnswerInfo> Stored(const std::string& xtid)
    {
        AnswerList answers;
        EXPECT_TRUE(m_store->LoadAnswersByIds(xtid, kClass60, kFridayLesson, kUsage, answers));
        std::map<std::string, AnswerInfo> byUid;
        for (const auto& answer : answers)
            byUid[answer->uid] = *answer;
        return byUid;
    }

    // Whether the store holds the exercise's run as not sent yet.
    bool RunPending(const std::string& xtid)
    {
        XtAnswerStateList states;
        EXPECT_TRUE(m_store->LoadAnswerUploadStates(states));
        for (const auto& state : states) {
            if (state->xtid == xtid)
                return state->status == "1";
        }
        return false;
    }

    Json::Value Commands() { return Control("uploads", {{"kind", "commands"}})["data"]; }

    // The commands the service took, in order: "start" or "end" each, of the phones' polls and the cards'.
    std::vector<std::string> CommandNames()
    {
        std::vector<std::string> names;
        for (const Json::Value& command : Commands()) {
            if (command.isMember("card"))
                names.push_back(command["card"].asString());
            else
                names.push_back(command["clear"].asString() == "1" ? "end" : "start");
        }
        return names;
    }

    // Whether the service has been sent a poll's end, of the phones' kind (a POST with "clear") or the
    // cards' (a GET whose method is "end").
    bool EndSent(const std::string& route)
    {
        for (const auto& request : Requests(route)) {
            if (request["form"].isMember("clear") ||
                request["query"].asString().find("method=end") != std::string::npos)
                return true;
        }
        return false;
    }

    // Three runs of a kind in a row while the first run's end is held at the service: the second run is
    // stopped while it waits its turn, and its thread ends while the end is still held, having sent
    // nothing; the third is started once the end went through. `start` starts a run's poll.
    template<typename Block>
    void RunThreeWhileTheFirstEndIsHeld(const std::string& route, const std::string& method, Block& first,
                                        Block& second, Block& third, const std::function<bool(Block&)>& start)
    {
        // However the test ends, no poll outlives the blocks it reports through.
        struct StopAll {
            Block* runs[3];
            ~StopAll()
            {
                for (Block* run : runs) {
                    run->stop = 1;
                    if (run->thread)
                        WaitForSingleObject(run->thread.Get(), 30000);
                }
            }
        } stopAll{{&first, &second, &third}};
        ASSERT_TRUE(start(first));
        ASSERT_TRUE(WaitUntil([&] { return Commands().size() >= 1; }, 10000));
        Control("gate", {{"route", route}, {"method", method}, {"hold", "60"}});
        first.stop = 1;
        ASSERT_TRUE(WaitUntil([&] { return EndSent(route); }, 10000));

        ASSERT_TRUE(start(second));
        Sleep(300); // waiting its turn
        // Bounded only to end a hang: the held end is not let go before the test opens the gate.
        EXPECT_TRUE(StopPoll(second, 20000)) << "the stopped poll waited for the earlier end";
        EXPECT_GE(Control("open", {{"route", route}})["data"].asInt(), 1) << "the first end was let go too early";
        ASSERT_TRUE(WaitUntil([&] { return Commands().size() >= 2; }, 10000));

        ASSERT_TRUE(start(third));
        ASSERT_TRUE(WaitUntil([&] { return Commands().size() >= 3; }, 10000));
        ASSERT_TRUE(StopPoll(third));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.thread.Get(), 10000));
        EXPECT_EQ((std::vector<std::string>{"start", "end", "start", "end"}), CommandNames());
    }

    // The poll sent two commands: its start, told by one member's value, and its end by another's.
    void ExpectStartAndEnd(const char* startMember, const char* startValue, const char* endMember, const char* endValue)
    {
        const Json::Value commands = Commands();
        ASSERT_EQ(2u, commands.size());
        EXPECT_EQ(startValue, commands[0][startMember].asString());
        EXPECT_EQ(endValue, commands[1][endMember].asString());
    }
};

} // namespace

TEST(PollPaceTest, StepsBetweenPolls)
{
    EXPECT_EQ(20, PollSteps(1000));
    EXPECT_EQ(2, PollSteps(120));
    EXPECT_EQ(1, PollSteps(40));
    EXPECT_EQ(1, PollSteps(0));
}

TEST_F(AnswerPollTest, PhoneAnswersArriveOneByOneOnceEachInOrder)
{
    const std::string x = kMultipleChoice;
    // A student who answered here already keeps the stored answer.
    auto earlier = Answer(kMultipleChoice, "7001009", "C");
    ASSERT_TRUE(m_store->SaveAnswer(*earlier, true));
    InjectPhoneAnswer("7001001", OptionId(x, 'A') + "," + OptionId(x, 'B') + "," + OptionId(x, 'D'), "沈天佑",
                      "1710469901");
    InjectPhoneAnswer("7001009", OptionId(x, 'A'), "孙思雨", "1710469902");

    Recorder<AnswerInfo> recorder;
    Query4GAnswerParam block;
    PrepareAnswerPoll(block, recorder);
    ASSERT_TRUE(Poll4GAnswersAsync(m_client.get(), &block));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() >= 2; }, 10000));
    // Stored as taken: a program killed during the run still sends it after the restart.
    EXPECT_TRUE(RunPending(kMultipleChoice));

    // One malformed answer among good ones is left out; the others still arrive.
    InjectPhoneAnswer("7001002", OptionId(x, 'B'), "王小明", "1710469903", true);
    InjectPhoneAnswer("7001003", OptionId(x, 'D') + "," + OptionId(x, 'A'), "李华", "1710469904");
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() >= 3; }, 10000));
    Sleep(500);
    ASSERT_TRUE(StopPoll(block));
    EXPECT_EQ(nullptr, block.results);

    const auto answers = recorder.Items();
    ASSERT_EQ(3u, answers.size());
    EXPECT_EQ("7001001", answers[0].uid);
    EXPECT_EQ("ABD", answers[0].sxda);
    EXPECT_EQ("沈天佑", answers[0].realname);
    EXPECT_EQ("1710469901", answers[0].date);
    EXPECT_EQ("1", answers[0].submitted);
    EXPECT_EQ(kClass60, answers[0].bjid);
    EXPECT_EQ("7001009", answers[1].uid);
    EXPECT_EQ("A", answers[1].sxda);
    EXPECT_EQ("7001003", answers[2].uid);
    EXPECT_EQ("AD", answers[2].sxda);
    EXPECT_EQ("李华", answers[2].realname);

    const auto stored = Stored(kMultipleChoice);
    EXPECT_EQ(3u, stored.size());
    EXPECT_EQ("ABD", stored.at("7001001").sxda);
    EXPECT_EQ("C", stored.at("7001009").sxda);
    EXPECT_EQ(0u, stored.count("7001002"));

    // The start command first, the clear command last.
    const Json::Value commands = Commands();
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ(kMultipleChoice, commands[0]["xtid"].asString());
    EXPECT_EQ("", commands[0]["clear"].asString());
    EXPECT_EQ("1", commands[1]["clear"].asString());
}

TEST_F(AnswerPollTest, StoppingGivesUpTheRequestInFlight)
{
    // The poll's request is held until the test lets it go: a stop that came back did not wait for it.
    Control("gate", {{"route", "/Exercises/answer"}, {"method", "GET"}, {"hold", "60"}});
    Recorder<AnswerInfo> recorder;
    Query4GAnswerParam block;
    PrepareAnswerPoll(block, recorder);
    ASSERT_TRUE(Poll4GAnswersAsync(m_client.get(), &block));
    auto polling = [&] {
        for (const auto& request : Requests("/Exercises/answer"))
            if (request["method"].asString() == "GET")
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(polling, 10000));
    Sleep(200);
    ASSERT_TRUE(StopPoll(block));
    // The held reply is not waited for: what remains is the clear command.
    EXPECT_GE(Control("open", {{"route", "/Exercises/answer"}})["data"].asInt(), 1);
    EXPECT_EQ(0u, recorder.Count());
    EXPECT_EQ("1", Commands()[1]["clear"].asString());
}

TEST_F(AnswerPollTest, ANewPollStartsOnlyOnceTheEndOfThePollBeforeHasReachedTheService)
{
    // The owner of the first poll does not wait for its end command, which reaches the service late; the
    // service takes start and end per class, so that end coming after the next start would end the next
    // poll there and clear its answers.
    Fault("/Exercises/answer", "slow", 1, {{"delay", "2"}, {"method", "POST"}, {"after", "1"}});
    Recorder<AnswerInfo> first;
    auto firstPoll = std::make_shared<Query4GAnswerParam>();
    PrepareAnswerPoll(*firstPoll, first);
    ASSERT_TRUE(Poll4GAnswersAsync(m_client.get(), firstPoll));
    ASSERT_TRUE(WaitUntil([&] { return Commands().size() >= 1; }, 10000));
    firstPoll->stop = 1;
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(firstPoll->idle.Get(), 5000));
    // The next run starts while the end is on its way: the service has it, not yet taken.
    auto endSent = [&] {
        for (const auto& request : Requests("/Exercises/answer"))
            if (request["method"].asString() == "POST" && request["form"].isMember("clear"))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(endSent, 10000));

    Recorder<AnswerInfo> second;
    auto secondPoll = std::make_shared<Query4GAnswerParam>();
    PrepareAnswerPoll(*secondPoll, second);
    ASSERT_TRUE(Poll4GAnswersAsync(m_client.get(), secondPoll));
    ASSERT_TRUE(WaitUntil([&] { return Commands().size() >= 3; }, 20000));
    InjectPhoneAnswer("7001001", OptionId(kMultipleChoice, 'A'), "沈天佑", "1710469901");
    ASSERT_TRUE(WaitUntil([&] { return second.Count() >= 1; }, 10000));
    ASSERT_TRUE(StopPoll(*secondPoll));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(firstPoll->thread.Get(), 10000));

    const Json::Value commands = Commands();
    ASSERT_EQ(4u, commands.size());
    const char* const clears[] = {"", "1", "", "1"};
    for (Json::ArrayIndex i = 0; i < commands.size(); ++i)
        EXPECT_EQ(clears[i], commands[i]["clear"].asString()) << "command " << i;
    EXPECT_EQ(0u, first.Count());
}

// A run stopped before its start went out sends nothing, then or later: its end, reaching the service after a
// later run's start, would end that run there, and the answers after it would not be collected.
TEST_F(AnswerPollTest, APhonePollStoppedWhileItWaitsItsTurnSendsNothing)
{
    Recorder<AnswerInfo> recorder;
    Query4GAnswerParam runs[3];
    for (auto& run : runs)
        PrepareAnswerPoll(run, recorder);
    RunThreeWhileTheFirstEndIsHeld<Query4GAnswerParam>(
        "/Exercises/answer", "POST", runs[0], runs[1], runs[2],
        [&](Query4GAnswerParam& run) { return Poll4GAnswersAsync(m_client.get(), &run); });
}

TEST_F(AnswerPollTest, ACardPollStoppedWhileItWaitsItsTurnSendsNothing)
{
    CardPoll runs[3];
    for (auto& run : runs) {
        PrepareCardPoll(run, kSingleChoice);
        // No query comes between a run's start and its end: only the commands meet the gate.
        run.block.interval = 600000;
    }
    RunThreeWhileTheFirstEndIsHeld<CardQueryParam>(
        "/Card/lists", "GET", runs[0].block, runs[1].block, runs[2].block,
        [&](CardQueryParam& run) { return PollCardAnswersAsync(m_client.get(), &run); });
}

// As the phones' polls: the service takes the cards' start and end per class, so a run's start waits for
// the end of the run before it, which reaches the service late.
TEST_F(AnswerPollTest, ANewCardPollStartsOnlyOnceTheEndOfThePollBeforeHasReachedTheService)
{
    CardPoll first;
    CardPoll second;
    for (CardPoll* run : {&first, &second}) {
        PrepareCardPoll(*run, kSingleChoice);
        run->block.interval = 600000;
    }
    ASSERT_TRUE(PollCardAnswersAsync(m_client.get(), &first.block));
    ASSERT_TRUE(WaitUntil([&] { return Commands().size() >= 1; }, 10000));
    // The next request of the route is the first run's end.
    Fault("/Card/lists", "slow", 1, {{"delay", "2"}, {"method", "GET"}});
    first.block.stop = 1;
    ASSERT_TRUE(WaitUntil([&] { return EndSent("/Card/lists"); }, 10000));

    ASSERT_TRUE(PollCardAnswersAsync(m_client.get(), &second.block));
    ASSERT_TRUE(WaitUntil([&] { return Commands().size() >= 3; }, 20000));
    ASSERT_TRUE(StopPoll(second.block));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.block.thread.Get(), 10000));
    EXPECT_EQ((std::vector<std::string>{"start", "end", "start", "end"}), CommandNames());
}

TEST_F(AnswerPollTest, RaceNamesTheEarliestBuzzInAndStopsItself)
{
    Recorder<std::string> recorder;
    Query4GRaceParam block;
    block.owner = &recorder;
    block.callback = &OnRaceWinner;
    block.classid = kClass60;
    block.interval = 100;
    ASSERT_TRUE(Poll4GRaceAsync(m_client.get(), &block));
    // No buzz-in yet: the race keeps running.
    Sleep(600);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(block.thread.Get(), 0));
    EXPECT_EQ(0u, recorder.Count());

    Fault("/Class/answering", "slow", 1, {{"delay", "0.3"}, {"method", "GET"}});
    for (const auto& buzz : {std::make_pair("7001001", "1710469911"), std::make_pair("7001002", "1710469910"),
                             std::make_pair("7001003", "1710469910")})
        Control("inject", {{"kind", "race"}, {"classid", kClass60}, {"uid", buzz.first}, {"create_time", buzz.second}});
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(block.thread.Get(), 10000));
    EXPECT_EQ((std::vector<std::string>{"7001002"}), recorder.Items());
    EXPECT_EQ("7001002", block.winner);
    EXPECT_EQ(1, block.stop.load());
    ExpectStartAndEnd("race", "1", "clear", "1");
}

TEST_F(AnswerPollTest, CardKeysBecomeScoredAnswers)
{
    CardPoll poll;
    PrepareCardPoll(poll, kMultipleChoice);
    poll.resource.zyid = kMultipleChoice;
    poll.block.jieid = "330";
    CardQueryParam& block = poll.block;
    Recorder<CardList>& recorder = poll.recorder;

    // First and third option in one poll, a key that is no option, an empty key.
    InjectCard("7001001", "A");
    InjectCard("7001001", "D");
    InjectCard("7001002", "X");
    InjectCard("7001002", "");
    ASSERT_TRUE(PollCardAnswersAsync(m_client.get(), &block));
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() >= 1; }, 10000));
    EXPECT_TRUE(RunPending(kMultipleChoice)) << "stored as taken";
    auto stored = Stored(kMultipleChoice);
    ASSERT_EQ(1u, stored.size());
    EXPECT_EQ("AD", stored.at("7001001").sxda);
    EXPECT_EQ("0", stored.at("7001001").is_true);
    EXPECT_EQ(2u, recorder.Items()[0].size());

    // The second option in a later poll completes the set, scored as a set.
    InjectCard("7001001", "B");
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() >= 2; }, 10000));
    stored = Stored(kMultipleChoice);
    EXPECT_EQ("ABD", stored.at("7001001").sxda);
    EXPECT_EQ("1", stored.at("7001001").is_true);

    // A poll whose events are all dropped reports nothing; a malformed event is left out alone.
    InjectCard("7001003", "Z");
    Sleep(500);
    EXPECT_EQ(2u, recorder.Count());
    InjectCard("7001004", "C", "1", true);
    InjectCard("7001005", "B");
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() >= 3; }, 10000));
    ASSERT_TRUE(StopPoll(block));
    stored = Stored(kMultipleChoice);
    EXPECT_EQ(2u, stored.size());
    EXPECT_EQ("B", stored.at("7001005").sxda);
    ExpectStartAndEnd("card", "start", "card", "end");
}

TEST_F(AnswerPollTest, CardRaceEndsAtTheFirstBuzzIn)
{
    CardPoll poll;
    PrepareCardPoll(poll, kSingleChoice);
    poll.block.mode = CardQueryParam::kFirstBuzzIn;
    CardQueryParam& block = poll.block;
    Recorder<CardList>& recorder = poll.recorder;
    InjectCard("7001001", "A", "1");
    InjectCard("7001002", "0", "0");
    InjectCard("7001003", "0", "0");
    ASSERT_TRUE(PollCardAnswersAsync(m_client.get(), &block));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(block.thread.Get(), 10000));
    const auto polls = recorder.Items();
    ASSERT_EQ(1u, polls.size());
    ASSERT_EQ(1u, polls[0].size());
    EXPECT_EQ("7001002", polls[0][0]->uid);
    EXPECT_EQ(1, block.stop.load());
    EXPECT_EQ("end", Commands()[1]["card"].asString());
    EXPECT_TRUE(Stored(kSingleChoice).empty());
}

TEST_F(AnswerPollTest, FetchedAnswersReplaceSentSetsAndKeepUnsentOnes)
{
    // The service holds a single-choice set and a multiple-choice set sent earlier.
    AnswerUploadParam upload;
    upload.answers = std::make_shared<AnswerList>(
        AnswerList{Answer(kSingleChoice, "7001001", "A"), Answer(kSingleChoice, "7001002", "B")});
    ASSERT_TRUE(m_client->UploadAnswers(upload));
    upload.answers = std::make_shared<AnswerList>(AnswerList{Answer(kMultipleChoice, "7001003", "AB")});
    ASSERT_TRUE(m_client->UploadAnswers(upload));
    // Here a single-choice answer the service does not know, and a multiple-choice run not sent yet.
    ASSERT_TRUE(m_store->SaveAnswer(*Answer(kSingleChoice, "7001009", "C"), true));
    RecordPendingSet({Answer(kMultipleChoice, "7001003", "ABD"), Answer(kMultipleChoice, "7001004", "D")});
    ASSERT_TRUE(m_store->SaveAnswer(*Answer(kTrueFalse, "7001005", "B"), true));

    struct Seen {
        int calls = 0;
    } seen;
    std::unique_ptr<XtAnswersQueryParam> block(new XtAnswersQueryParam);
    block->owner = &seen;
    block->callback = [](XtAnswersQueryParam*, void* owner) { ++static_cast<Seen*>(owner)->calls; };
    block->classid = kClass60;
    block->kcid = kFridayLesson;
    block->exercisesByType[kUsage] = {kSingleChoice, kMultipleChoice, kTrueFalse};
    block->questionTypes = {{kSingleChoice, "danxt"}, {kMultipleChoice, "duoxt"}, {kTrueFalse, "pdt"}};
    ASSERT_TRUE(QueryExerciseAnswersAsync(m_client.get(), std::move(block)));
    ASSERT_TRUE(m_client->WaitForWorkers(20000));
    EXPECT_EQ(1, seen.calls);

    const auto single = Stored(kSingleChoice);
    ASSERT_EQ(2u, single.size());
    EXPECT_EQ("A", single.at("7001001").sxda);
    EXPECT_EQ("1", single.at("7001001").is_true);
    EXPECT_EQ("B", single.at("7001002").sxda);
    EXPECT_EQ("0", single.at("7001002").is_true);
    const auto multiple = Stored(kMultipleChoice);
    ASSERT_EQ(2u, multiple.size());
    EXPECT_EQ("ABD", multiple.at("7001003").sxda);
    EXPECT_EQ(1u, PendingSets().size());
    EXPECT_EQ(1u, Stored(kTrueFalse).size());

    // A reply that cannot be read leaves every stored set as it was.
    ASSERT_TRUE(m_store->SaveAnswer(*Answer(kSingleChoice, "7001009", "C"), true));
    Fault("/Exercises/answers", "bad_shape", 1);
    XtAnswersQueryParam again;
    again.classid = kClass60;
    again.kcid = kFridayLesson;
    again.exercisesByType[kUsage] = {kSingleChoice};
    again.questionTypes = {{kSingleChoice, "danxt"}};
    m_client->QueryExerciseAnswers(again);
    EXPECT_EQ(3u, Stored(kSingleChoice).size());
}

TEST_F(AnswerPollTest, FetchPassesOverEmptyDataAndEndsAtAnArrayOfAnswers)
{
    // The service holds a set under the lesson's usage type; the usage type before it gets the odd reply.
    AnswerUploadParam upload;
    upload.answers = std::make_shared<AnswerList>(AnswerList{Answer(kSingleChoice, "7001001", "A")});
    ASSERT_TRUE(m_client->UploadAnswers(upload));
    const char kEarlierUsage[] = "1";

    struct Case {
        const char* data;
        bool fetchedOn;
    };
    const Case cases[] = {{"[]", true}, {"{}", true}, {R"([{"uid":"7001002","sxda":"A"}])", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ASSERT_TRUE(m_store->DeleteAnswersByIds(kSingleChoice, kClass60, kFridayLesson, kUsage));
        Fault("/Exercises/answers", "data", 1, {{"data", c.data}});
        int calls = 0;
        XtAnswersQueryParam block;
        block.owner = &calls;
        block.callback = [](XtAnswersQueryParam*, void* owner) { ++*static_cast<int*>(owner); };
        block.classid = kClass60;
        block.kcid = kFridayLesson;
        block.exercisesByType[kEarlierUsage] = {kSingleChoice};
        block.exercisesByType[kUsage] = {kSingleChoice};
        block.questionTypes = {{kSingleChoice, "danxt"}};
        const size_t requests = Requests("/Exercises/answers").size();
        EXPECT_EQ(c.fetchedOn, m_client->QueryExerciseAnswers(block));
        EXPECT_EQ(requests + (c.fetchedOn ? 2 : 1), Requests("/Exercises/answers").size());
        EXPECT_EQ(c.fetchedOn ? 1 : 0, calls);
        EXPECT_EQ(c.fetchedOn ? 1u : 0u, Stored(kSingleChoice).size());
        if (!c.fetchedOn) {
            EXPECT_NE("", m_client->GetThreadErrorText());
        }
    }
}

TEST_F(AnswerPollTest, ClientDestroyedMidFetchEndsThePictureDownloadAndFetchesNoMore)
{
    // The students' pictures are cached under the data root, on the test's folder while the test runs.
    std::wstring savedRoot;
    const bool hadRoot = ReadCacheRootValue(savedRoot);
    ASSERT_TRUE(WriteCacheRootValue(m_folder.Path()));
    CCacheUtil cache(m_user.uid);
    if (hadRoot)
        WriteCacheRootValue(savedRoot);
    ASSERT_TRUE(cache.IsOk());

    // The service holds a photo answer of two pictures, which come at a byte a second.
    const std::string pictures = "<img src=\"" + ServiceBase() + "/files/images/wendt_a.png\"><img src=\"" +
        ServiceBase() + "/files/images/wendt_b.png\">";
    Json::Value row;
    row["create_time"] = "1710469900";
    row["uid"] = "7001008";
    row["is_true"] = "0";
    row["flag"] = "0";
    row["realname"] = "沈天佑";
    row["sxda"] = pictures;
    Json::Value data;
    data[kOpenQuestion].append(row);
    Fault("/Exercises/answers", "data", 1, {{"data", Json::writeString(Json::StreamWriterBuilder(), data)}});
    // Each picture is held halfway until the test lets it go.
    Fault("/files/images/", "slow_file", -1, {{"delay", "0"}});
    Control("gate", {{"route", "midway:/files/images/"}, {"hold", "60"}});

    int calls = 0;
    std::unique_ptr<XtAnswersQueryParam> block(new XtAnswersQueryParam);
    block->owner = &calls;
    block->callback = [](XtAnswersQueryParam*, void* owner) { ++*static_cast<int*>(owner); };
    block->classid = kClass60;
    block->kcid = kFridayLesson;
    block->exercisesByType[kUsage] = {kOpenQuestion};
    block->questionTypes = {{kOpenQuestion, "wendt"}};
    ASSERT_TRUE(QueryExerciseAnswersAsync(m_client.get(), std::move(block)));
    ASSERT_TRUE(WaitUntil([] { return Requests("/files/images/wendt_a.png").size() == 1; }, 10000));

    m_client.reset();
    EXPECT_GE(Control("open", {{"route", "midway:/files/images/"}})["data"].asInt(), 1)
        << "the client waited for the picture";
    // The fetch has ended with the client: no later picture was asked for, nothing was stored or told.
    EXPECT_EQ(0u, Requests("/files/images/wendt_b.png").size());
    EXPECT_TRUE(Stored(kOpenQuestion).empty());
    EXPECT_EQ(0, calls);
}
