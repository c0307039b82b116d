// The type registry: names, bases, factories, fields and methods by name.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

using namespace Kavro;

namespace {

// Checks types described at run time. The registrations at file level describe sample types, and
// the tests look them up by type or name to create objects, reach fields and call methods. Values
// pass through these calls as std::any, so the type held has to fit the field or parameter, and a
// mismatch throws. Cat gets Animal's fields and methods through its base link, and Walker is a
// component so that a node can add it by its type description. Log capture, frame time and random
// ranges are checked at the end.
struct Animal {
    virtual ~Animal() = default;
    int legs = 4;
    std::string name = "x";
    int Speak(int times) { return times * legs; }
    std::string Hello(const std::string& to) const { return name + ">" + to; }
    void Overloaded(int) {}
    void Overloaded(float) {}
};
struct Marker {
    int version;
};
struct Cat : Animal {
    std::vector<int> whiskers;
    std::array<float, 3> eyes{};
};
// The values have a gap, so a lookup that returned a member's place, 1 for Angry, instead of its
// value 5 would be noticed.
enum class Mood { Calm = 0, Angry = 5 };
struct Walker : Component {
    float speed = 1;
};

// The casts pick one overload each, as the bare address of an overloaded method is ambiguous. Both
// are kept under the same name.
KAVRO_REGISTER_TYPE(Animal, "Test.Animal")
    .Field("legs", &Animal::legs)
    .Field("name", &Animal::name)
    .Method("Speak", &Animal::Speak)
    .Method("Hello", &Animal::Hello)
    .Method("Overloaded", static_cast<void (Animal::*)(int)>(&Animal::Overloaded))
    .Method("Overloaded", static_cast<void (Animal::*)(float)>(&Animal::Overloaded))
    .Attribute(Marker{3});
KAVRO_REGISTER_TYPE(Cat, "Test.Cat")
    .Base<Animal>()
    .Field("whiskers", &Cat::whiskers)
    .Field("eyes", &Cat::eyes);
KAVRO_REGISTER_TYPE(Mood, "Test.Mood").EnumMember("Calm", Mood::Calm).EnumMember("Angry", Mood::Angry);
KAVRO_REGISTER_TYPE(Walker, "Test.Walker").Base<Component>().Field("speed", &Walker::speed);

TEST(TypeRegistryTest, NamesBasesAndLookups) {
    const TypeInfo* cat = TypeRegistry::Find<Cat>();
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->FullName(), "Test.Cat");
    EXPECT_EQ(cat->Name(), "Cat");
    EXPECT_EQ(cat->Base(), TypeRegistry::Find<Animal>());
    EXPECT_TRUE(cat->IsSubclassOf(TypeRegistry::Find<Animal>()));
    EXPECT_FALSE(TypeRegistry::Find<Animal>()->IsSubclassOf(cat));
    EXPECT_EQ(TypeRegistry::FindByFullName("Test.Cat"), cat);
    EXPECT_EQ(TypeRegistry::FindByShortName("Cat"), cat);
    EXPECT_EQ(TypeRegistry::FindByFullName("Test.Dog"), nullptr);
    EXPECT_EQ(TypeRegistry::Find<Animal>()->GetAttribute<Marker>()->version, 3);
    // Attributes are not inherited: Marker sits on Animal, and Cat does not report it.
    EXPECT_FALSE(cat->HasAttribute<Marker>());
}

TEST(TypeRegistryTest, FieldsInOrderWithTypesAndAccess) {
    const TypeInfo* cat = TypeRegistry::Find<Cat>();
    // Base fields come first, then the type's own in order of registration: legs, name, whiskers,
    // eyes.
    auto fields = cat->AllFields();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0]->name, "legs");
    EXPECT_EQ(fields[3]->name, "eyes");
    EXPECT_EQ(fields[0]->type->kind, ValueKind::Int32);
    EXPECT_EQ(fields[1]->type->kind, ValueKind::String);
    EXPECT_EQ(fields[2]->type->kind, ValueKind::List);
    EXPECT_EQ(fields[2]->type->element->kind, ValueKind::Int32);
    EXPECT_EQ(fields[3]->type->kind, ValueKind::Array);
    EXPECT_EQ(fields[3]->type->fixedLength, 3u);

    Cat c;
    const FieldInfo* legs = cat->FindField("legs");
    legs->set(&c, std::any(3));
    EXPECT_EQ(c.legs, 3);
    EXPECT_EQ(std::any_cast<int>(legs->get(&c)), 3);
    // No text is parsed into a number: a string holding "3" is refused for an int field.
    EXPECT_THROW(legs->set(&c, std::any(std::string("3"))), std::invalid_argument);
    c.whiskers = {1, 2};
    // Gives the address of the field inside this object, so the list type's own size function can
    // read it without a copy.
    void* list = cat->FindField("whiskers")->address(&c);
    EXPECT_EQ(fields[2]->type->size(list), 2u);
}

TEST(TypeRegistryTest, FactoryAndMethodsByName) {
    const TypeInfo* cat = TypeRegistry::Find<Cat>();
    void* made = cat->Create();
    // The void pointer carries no type, so the step from Cat to Animal goes through Upcast before
    // the cast.
    auto* animal = static_cast<Animal*>(cat->Upcast(made, TypeRegistry::Find<Animal>()));
    EXPECT_EQ(animal->legs, 4);

    auto speak = cat->FindMethods("Speak");
    ASSERT_EQ(speak.size(), 1u);
    std::vector<std::any> args{std::any(2)};
    // Speak belongs to Animal, so it is invoked on the Animal pointer: 2 * 4 legs = 8.
    EXPECT_EQ(std::any_cast<int>(speak[0]->invoke(animal, args)), 8);
    std::vector<std::any> wrong{std::any(2.0f)};
    EXPECT_THROW(speak[0]->invoke(animal, wrong), std::invalid_argument);
    // This holds a const char*, not a std::string, and is still accepted for the string parameter,
    // unlike the float given for an int above.
    std::vector<std::any> text{std::any("you")};
    EXPECT_EQ(std::any_cast<std::string>(cat->FindMethods("Hello")[0]->invoke(animal, text)), "x>you");
    EXPECT_EQ(cat->FindMethods("Overloaded").size(), 2u);
    // Takes the pointer that Create returned, not the upcast one, because it is Cat's description
    // that destroys it.
    cat->Destroy(made);
}

TEST(TypeRegistryTest, EnumsAndComponentsByType) {
    const TypeInfo* mood = TypeRegistry::Find<Mood>();
    ASSERT_TRUE(mood->IsEnum());
    EXPECT_EQ(mood->FindEnumMember("Angry")->value, 5);
    // Members are found by name or by value; here 0 is the value of Calm.
    EXPECT_EQ(mood->FindEnumMember(0)->name, "Calm");
    EXPECT_EQ(mood->FindEnumMember("Sad"), nullptr);

    Engine engine;
    Node* n = engine.CreateNode("n");
    Component* added = n->AddComponent(TypeRegistry::Find<Walker>());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(n->GetComponent<Walker>(), added);
    EXPECT_EQ(n->GetComponent(TypeRegistry::Find<Component>()), added);
    // The type found is that of the object itself, although added is only a Component pointer.
    EXPECT_EQ(TypeRegistry::TypeOf(*added), TypeRegistry::Find<Walker>());
    EXPECT_EQ(n->AddComponent(TypeRegistry::Find<Cat>()), nullptr) << "not a component";
}

TEST(LogTest, CapturesLevelsAndNests) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Warning("w");
        EXPECT_EQ(inner.Count(LogLevel::Warning, "w"), 1);
    }
    Log::Error("e");
    Log::Info("i");
    auto entries = outer.Entries();
    // The outer capture also holds the warning logged while the inner one was active, so "w", "e"
    // and "i" make three.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].level, LogLevel::Error);
    EXPECT_EQ(outer.Count(LogLevel::Info, "i"), 1);
    EXPECT_EQ(outer.Count(LogLevel::Error, "i"), 0);
}

TEST(TimeTest, ScaledUnscaledAndFrameCount) {
    Engine engine;
    engine.Step(0.5f);
    engine.SetTimeScale(0);
    engine.Step(0.5f);
    EXPECT_EQ(engine.GetTime().deltaTime, 0.0f);
    engine.SetTimeScale(2);
    engine.Step(0.25f);
    const Time& t = engine.GetTime();
    EXPECT_FLOAT_EQ(t.deltaTime, 0.5f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 0.25f);
    // Scaled time adds 0.5 * 1, 0.5 * 0 and 0.25 * 2, which is 1.0; unscaled time adds 0.5, 0.5
    // and 0.25, which is 1.25.
    EXPECT_DOUBLE_EQ(t.time, 1.0);
    EXPECT_DOUBLE_EQ(t.unscaledTime, 1.25);
    EXPECT_EQ(t.frameCount, 3);
}

TEST(EngineRandomTest, RangesAndSeeding) {
    EngineRandom a, b;
    a.SetSeed(5);
    b.SetSeed(5);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
    // An empty range returns its lower bound.
    EXPECT_EQ(a.Range(3, 3), 3);
    for (int i = 0; i < 1000; ++i) {
        int v = a.Range(0, 5);
        // The upper bound is excluded for ints, so 0 to 4 can come up, while the float range may
        // reach its upper bound.
        EXPECT_TRUE(v >= 0 && v < 5);
        float f = a.Range(1.0f, 2.0f);
        EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
    }
}

} // namespace
