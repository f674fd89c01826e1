// Reads the default database and language file that the build put next to the executable.
#include "language/uglslData.h"

#include <gtest/gtest.h>
#include <iostream>
#include <set>

namespace {

struct DefaultDatabase : ::testing::Test {
    static void SetUpTestSuite()
    {
        data = new TglslData(SHADEFORGE_GENERATED_DIR, nullptr);
        data->LoadDatabase();
        data->Strings.LoadLanguage("english.lang");
    }
    static void TearDownTestSuite()
    {
        delete data; // never saved: the generated files stay as they are
        data = nullptr;
    }
    static TglslData* data;
};
TglslData* DefaultDatabase::data = nullptr;

int OverloadCount(const TglslData& data)
{
    int count = 0;
    for (const auto& function : data.Functions)
        count += function->Count();
    return count;
}

} // namespace

TEST_F(DefaultDatabase, HoldsTheWholeCatalogue)
{
    std::cout << "functions " << data->Functions.Count() << ", overloads " << OverloadCount(*data)
              << ", types " << data->Types.Count() << ", variables " << data->Variables.Count()
              << ", constants " << data->Constants.Count() << ", keywords " << data->Keywords.Count()
              << ", strings " << data->Strings.Count() << "\n";
    EXPECT_EQ(data->Functions.Count(), 196);
    EXPECT_GE(OverloadCount(*data), 1500);
    EXPECT_GE(data->Types.Count(), 120);
    EXPECT_GE(data->Variables.Count(), 80);
    EXPECT_GE(data->Constants.Count(), 70);
    EXPECT_GE(data->Keywords.Count(), 100);
    EXPECT_EQ(data->Directives.Count(), 13);
    EXPECT_EQ(data->GetString(0), "English");
    for (std::int32_t number = 0; number < 166; ++number)
        EXPECT_NE(data->GetString(number), "") << "string " << number;
    EXPECT_NE(data->GetString(114).find('|', data->GetString(114).find('|') + 1), std::string::npos);
}

TEST_F(DefaultDatabase, EveryElementHasADescriptionAndKnownTypes)
{
    auto described = [&](const TglslBasicObj& element) {
        EXPECT_NE(data->GetString(element.DescriptionNumber), "") << element.Name;
    };
    auto known = [&](const std::string& type, const std::string& where) {
        EXPECT_NE(data->Types.Find(type), nullptr) << type << " in " << where;
    };
    for (const auto& type : data->Types) {
        described(*type);
        for (const auto& member : type->Items) {
            described(*member);
            known(member->TypeName, type->Name);
        }
    }
    for (const auto& variable : data->Variables) {
        described(*variable);
        known(variable->TypeName, variable->Name);
        if (variable->IsArray && !variable->ArraySize.empty()) {
            EXPECT_NE(data->Constants.Find(variable->ArraySize), nullptr) << variable->Name;
        }
    }
    for (const auto& constant : data->Constants)
        described(*constant);
    for (const auto& function : data->Functions) {
        described(*function);
        for (const auto& overload : function->Items) {
            known(overload->ReturnType, function->Name);
            for (const auto& parameter : overload->Items)
                known(parameter->TypeName, function->Name);
        }
    }
}

TEST_F(DefaultDatabase, SampleEntries)
{
    const TglslFunction* texture2D = data->Functions.Find("texture2D");
    ASSERT_NE(texture2D, nullptr);
    ASSERT_EQ(texture2D->Count(), 1);
    EXPECT_EQ(texture2D->Declaration(), "vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])");

    // Prefix generics expanded into float, int and unsigned samplers, in that order.
    const TglslFunction* texture = data->Functions.Find("texture");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Item(0)->DisplayText(), "00: vec4 - sampler1D sampler, float P [, float bias]");
    EXPECT_EQ(texture->Item(1)->DisplayText(), "01: ivec4 - isampler1D sampler, float P [, float bias]");
    EXPECT_EQ(texture->Item(2)->DisplayText(), "02: uvec4 - usampler1D sampler, float P [, float bias]");
    // Overlapping generic forms are given once: vec/dvec 6, ivec 3, uvec 3.
    EXPECT_EQ(data->Functions.Find("lessThan")->Count(), 12);
    EXPECT_EQ(data->Functions.Find("EmitVertex")->Stages, 4);
    EXPECT_EQ(data->Functions.Find("dFdx")->Stages, 2);
    EXPECT_EQ(data->Functions.Find("modf")->Item(0)->Item(1)->Qualifier, TglslQualifier::Out);

    const TglslType* light = data->Types.Find("gl_LightSourceParameters");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->IsStruct);
    std::set<std::string> members;
    for (const auto& member : light->Items)
        members.insert(member->TypeName + " " + member->Name);
    EXPECT_EQ(members,
              (std::set<std::string>{"vec4 ambient", "vec4 diffuse", "vec4 specular", "vec4 position",
                                     "vec4 halfVector", "vec3 spotDirection", "float spotExponent",
                                     "float spotCutoff", "float spotCosCutoff", "float constantAttenuation",
                                     "float linearAttenuation", "float quadraticAttenuation"}));

    const TglslVariable* lights = data->Variables.Find("gl_LightSource");
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->DisplayText(data->Strings).substr(0, 65),
              "gl_LightSource[gl_MaxLights] (gl_LightSourceParameters uniform in");
    EXPECT_EQ(data->Constants.Find("gl_MaxLights")->Value, 8);
    EXPECT_EQ(data->Constants.Find("gl_MaxDrawBuffers")->Value, 8);
    EXPECT_EQ(data->Variables.Find("gl_FragData")->ArraySize, "gl_MaxDrawBuffers");
    EXPECT_EQ(data->Variables.Find("gl_FragColor")->Stages, 2);
    EXPECT_EQ(data->Variables.Find("gl_FragColor")->Qualifier, TglslQualifier::Out);
}
