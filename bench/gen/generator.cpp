#include "generator.h"

#include "random.h"
#include "recordbuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace Corvella {

namespace {

using Words = std::vector<std::string>;

// Word lists of our own, written in UTF-8 and encoded once into the output character set.
Words encodeAll(std::initializer_list<std::string_view> items, OutputCharset charset)
{
    Words out;
    out.reserve(items.size());
    for (std::string_view item : items)
        out.push_back(EncodeText(item, charset));
    return out;
}

enum class Kind : std::uint8_t { Single, Set, Volume, ManyFields };

struct PlanItem
{
    Kind kind = Kind::Single;
    bool dangling = false;
    std::uint32_t group = 0;  // for sets and volumes
    std::uint32_t volume = 0; // 1-based number of a volume in its set
};

struct Group
{
    std::uint64_t setPosition = 0;
    std::uint32_t volumes = 0;
    bool written = false; // the set record is already in the output
};

constexpr std::string_view IdPrefix = "RU\\CVL\\bibl\\";
constexpr std::size_t FlushSize = std::size_t(8) << 20;

void appendNumber(std::string &out, std::uint64_t value, int width = 0)
{
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    for (int pad = width - int(end - buf); pad > 0; --pad)
        out.push_back('0');
    out.append(buf, end);
}

} // namespace

struct CatalogueGenerator::Impl
{
    explicit Impl(const GeneratorOptions &o);

    void plan();
    void planSample();
    // Builds the record at the position in the builder.
    void writeRecord(std::uint64_t position, const PlanItem &item);

    // Field groups shared by the kinds of record.
    void addHeader(std::uint64_t position, char level);
    void addCoded(bool translated);
    void addTitle(std::string_view title, std::string_view other, const std::string &author);
    void addPublication();
    void addSubjects(int count);
    void addClassification();
    void addAuthors(int coauthors, const std::string &surname, const std::string &initials);
    void addCataloguingSource(int copies);
    // Inserts 330 as field number index when the record is still short of targetSize.
    void fillAbstract(std::size_t targetSize, std::size_t index);
    std::string setIdentifier(const PlanItem &item);
    std::size_t drawTargetSize();

    GeneratorOptions options;
    Random rnd;
    RecordBuilder builder;
    std::vector<PlanItem> items;
    std::vector<Group> groups;
    std::string scratch;
    std::string field;

    Words surnames, letters, titles, others, setTitles, volumeWords, cities, publishers, series,
        subjects, subdivisions, places, periods, notes, sentences, keywords, bbk, prices,
        editions, illustrations, variantTitles, holdings;
    std::vector<std::string> udc;
    std::string dotSpace, pagesWord, volumesWord;
};

CatalogueGenerator::Impl::Impl(const GeneratorOptions &o)
    : options(o)
    , rnd(o.seed)
{
    const OutputCharset cs = o.charset;
    surnames = encodeAll({"Иванов", "Петров", "Смирнов", "Кузнецов", "Попов", "Васильев", "Соколов",
                          "Михайлов", "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев",
                          "Семёнов", "Егоров", "Павлов", "Козлов", "Степанов", "Николаев", "Орлов",
                          "Андреев", "Макаров", "Никитин", "Захаров", "Зайцев", "Соловьёв", "Борисов",
                          "Яковлев", "Григорьев", "Романов", "Воробьёв", "Сергеев", "Кузьмин", "Фролов",
                          "Александров", "Дмитриев", "Королёв", "Гусев", "Киселёв"},
                         cs);
    letters = encodeAll({"А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "К", "Л", "М", "Н", "О", "П", "Р",
                         "С", "Т", "Ф", "Э", "Ю", "Я"},
                        cs);
    titles = encodeAll({"История русской литературы", "Основы теории управления",
                        "Очерки по истории Сибири", "Математический анализ", "Введение в языкознание",
                        "Избранные произведения", "Стихотворения и поэмы", "Рассказы о природе",
                        "Физика твёрдого тела", "Органическая химия", "Экономика предприятия",
                        "Философия науки", "Древняя Русь", "Справочник инженера-строителя",
                        "Русские народные сказки", "Записки охотника", "Теория вероятностей",
                        "Методы вычислений", "Краеведческий сборник", "Архитектура Санкт-Петербурга",
                        "География России", "Педагогика и психология", "Лекции по механике",
                        "Словарь иностранных слов", "Сады и огороды", "Искусство книги",
                        "Библиотечное дело", "Каталогизация и описание документов",
                        "Лесное хозяйство", "Морские рассказы", "Повести Белкина и другие повести",
                        "Ёлка в Сокольниках", "«Слово о полку Игореве» — памятник древней литературы"},
                       cs);
    others = encodeAll({"учебное пособие", "монография", "сборник статей", "избранные главы",
                        "справочник", "учебник для вузов", "материалы конференции", "очерки",
                        "хрестоматия", "повести и рассказы", "практикум", "научно-популярное издание"},
                       cs);
    setTitles = encodeAll({"Собрание сочинений", "Полное собрание сочинений", "Избранные сочинения",
                           "Энциклопедия для детей", "Труды", "История России",
                           "Памятники литературы Древней Руси", "Библиотека всемирной литературы",
                           "Курс теоретической физики", "Русская старина"},
                          cs);
    volumeWords = encodeAll({"Т.", "Вып.", "Ч.", "Кн."}, cs);
    cities = encodeAll({"М.", "СПб.", "Новосибирск", "Екатеринбург", "Казань", "Томск", "Иркутск",
                        "Ярославль", "Тверь", "Нижний Новгород", "Ростов н/Д", "Владивосток"},
                       cs);
    publishers = encodeAll({"Наука", "Просвещение", "Высшая школа", "Азбука", "Эксмо",
                            "Художественная литература", "Мир", "Лань", "Питер", "Прогресс",
                            "Советский писатель", "Детская литература", "Искусство", "Книжная палата",
                            "Речь", "Радуга"},
                           cs);
    series = encodeAll({"Библиотека учителя", "Литературные памятники", "Классики науки",
                        "Школьная библиотека", "Жизнь замечательных людей",
                        "Научно-популярная литература", "Университетская библиотека",
                        "Мир путешествий"},
                       cs);
    subjects = encodeAll({"Русская литература", "История", "Математика", "Физика", "Химия органическая",
                          "Экономика", "Философия", "Языкознание", "Педагогика", "Психология",
                          "Архитектура", "Библиотековедение", "География", "Лесоводство",
                          "Сельское хозяйство", "Краеведение"},
                         cs);
    subdivisions = encodeAll({"Учебные издания", "Справочники", "Сборники", "Исследования",
                              "Библиографии", "Словари"},
                             cs);
    places = encodeAll({"Россия", "Сибирь", "Санкт-Петербург", "Урал", "Поволжье"}, cs);
    periods = encodeAll({"18 в.", "19 в.", "20 в.", "21 в."}, cs);
    notes = encodeAll({"Загл. обл.", "Библиогр. в конце глав", "Текст парал. рус., англ.",
                       "В надзаг.: Российская академия наук", "На обл. также: Учебник",
                       "Указ. имён: с. 301-310", "Пер. изд.: 1985", "Авт. указаны на обороте тит. л."},
                      cs);
    sentences = encodeAll({"В книге рассматриваются основные понятия и методы предмета. ",
                           "Издание предназначено для студентов, аспирантов и преподавателей. ",
                           "Особое внимание уделено истории вопроса и современному состоянию науки. ",
                           "Приводятся многочисленные примеры, таблицы и упражнения для самостоятельной работы. ",
                           "Автор опирается на архивные материалы, впервые вводимые в научный оборот. ",
                           "Для широкого круга читателей. ",
                           "В сборник вошли статьи, опубликованные в разные годы в периодической печати. ",
                           "Книга снабжена указателем имён и списком литературы. ",
                           "Второе издание дополнено новыми главами и исправлено. ",
                           "Рассказывается о жизни и деятельности учёных, писателей и путешественников. ",
                           "Текст сверен с прижизненными изданиями, комментарии составлены заново. ",
                           "Иллюстрации выполнены по рисункам автора. ",
                           "Рекомендовано учебно-методическим объединением по образованию. ",
                           "Материалы конференции посвящены проблемам сохранения культурного наследия. "},
                          cs);
    keywords = encodeAll({"каталогизация", "библиография", "история книги", "краеведение",
                          "литературоведение", "фольклор", "музееведение", "архивоведение"},
                         cs);
    bbk = encodeAll({"Ш5(2=411.2)", "Т3(2)", "В1", "В3", "Г2", "Ш1", "Ч7", "Ю", "Ч73", "Ш141.12"}, cs);
    prices = encodeAll({" р.", " руб."}, cs);
    editions = encodeAll({"2-е изд., испр. и доп.", "3-е изд.", "Изд. 4-е, стер."}, cs);
    illustrations = encodeAll({"ил.", "ил., портр.", "ил., карт.", "табл."}, cs);
    variantTitles = encodeAll({"Избранное", "Сочинения", "Труды по истории"}, cs);
    holdings = encodeAll({"ЦБ", "ЧЗ", "АБ", "Фонд редкой книги"}, cs);
    udc = {"821.161.1", "94(47)", "51", "53", "54", "33", "1", "81", "37.0", "72", "02", "91", "630"};
    dotSpace = ". ";
    pagesWord = EncodeText(" с.", cs);
    volumesWord = EncodeText(" т.", cs);
}

void CatalogueGenerator::Impl::plan()
{
    const std::uint64_t n = options.count;
    std::uint64_t volumes = std::uint64_t(std::llround(options.linked * double(n)));
    volumes = std::min(volumes, n);
    // Sets of about four and a half volumes on average, each set record counting as a record;
    // when the fraction leaves no room for set records, the volumes link to nothing.
    std::uint64_t groupCount = 0;
    if (volumes > 0)
        groupCount = std::min<std::uint64_t>(n - volumes,
                                              std::max<std::uint64_t>(1, std::llround(double(volumes) / 4.5)));
    groups.assign(groupCount, Group{});
    std::uint64_t rest = volumes - std::min(volumes, groupCount);
    for (std::uint64_t g = 0; g < groupCount; ++g) {
        const std::uint64_t left = groupCount - g;
        std::uint64_t extra = left == 1 ? rest : std::uint64_t(rnd.between(0, std::int64_t(std::min(rest, 2 * rest / left))));
        groups[g].volumes = std::uint32_t(1 + extra);
        rest -= extra;
    }
    const std::uint64_t orphanVolumes = groupCount == 0 ? volumes : 0;
    const std::uint64_t singles = n - volumes - groupCount;

    // Units are either one record or a whole set; shuffled, then each set is laid out.
    std::vector<std::int64_t> units;
    units.reserve(singles + groupCount + orphanVolumes);
    units.insert(units.end(), singles, -1);
    units.insert(units.end(), orphanVolumes, -2);
    for (std::uint64_t g = 0; g < groupCount; ++g)
        units.push_back(std::int64_t(g));
    for (std::size_t i = units.size(); i > 1; --i)
        std::swap(units[i - 1], units[std::size_t(rnd.between(0, std::int64_t(i) - 1))]);

    // A volume catalogued later than its set waits a few units before it is written.
    struct Pending
    {
        PlanItem item;
        std::uint32_t delay;
    };
    std::vector<Pending> pending;
    items.clear();
    items.reserve(n);
    auto flushPending = [&](bool all) {
        for (std::size_t i = 0; i < pending.size();) {
            if (all || pending[i].delay == 0) {
                items.push_back(pending[i].item);
                pending.erase(pending.begin() + std::ptrdiff_t(i));
            } else {
                --pending[i].delay;
                ++i;
            }
        }
    };
    for (std::int64_t unit : units) {
        flushPending(false);
        if (unit == -1) {
            items.push_back({Kind::Single, false, 0, 0});
            continue;
        }
        if (unit == -2) {
            items.push_back({Kind::Volume, true, 0, 1});
            continue;
        }
        const auto g = std::uint32_t(unit);
        const std::uint32_t count = groups[std::size_t(g)].volumes;
        const bool setLast = rnd.chance(0.1);
        const bool deferOne = count >= 2 && rnd.chance(0.1);
        if (!setLast)
            items.push_back({Kind::Set, false, g, 0});
        for (std::uint32_t v = 1; v <= count; ++v) {
            PlanItem item{Kind::Volume, rnd.chance(0.01), g, v};
            if (deferOne && v == count)
                pending.push_back({item, std::uint32_t(rnd.between(1, 20))});
            else
                items.push_back(item);
        }
        if (setLast)
            items.push_back({Kind::Set, false, g, 0});
    }
    flushPending(true);
}

void CatalogueGenerator::Impl::planSample()
{
    // Two single records, a set with three volumes, a record with many fields, then singles.
    groups.assign(1, Group{0, 3, false});
    items = {{Kind::Single, false, 0, 0}, {Kind::Single, false, 0, 0},  {Kind::Set, false, 0, 0},
             {Kind::Volume, false, 0, 1}, {Kind::Volume, false, 0, 2},  {Kind::Volume, false, 0, 3},
             {Kind::ManyFields, false, 0, 0}, {Kind::Single, false, 0, 0}, {Kind::Single, false, 0, 0},
             {Kind::Single, false, 0, 0}, {Kind::Single, false, 0, 0},  {Kind::Single, false, 0, 0}};
}

void CatalogueGenerator::Impl::addHeader(std::uint64_t position, char level)
{
    builder.clear(level);
    scratch.assign(IdPrefix);
    appendNumber(scratch, 10000 + position);
    builder.addControlField("001", scratch);
    scratch.clear();
    appendNumber(scratch, std::uint64_t(rnd.between(1995, 2024)));
    appendNumber(scratch, std::uint64_t(rnd.between(1, 12)), 2);
    appendNumber(scratch, std::uint64_t(rnd.between(1, 28)), 2);
    appendNumber(scratch, std::uint64_t(rnd.between(0, 23)), 2);
    appendNumber(scratch, std::uint64_t(rnd.between(0, 59)), 2);
    appendNumber(scratch, std::uint64_t(rnd.between(0, 59)), 2);
    scratch.append(".0");
    builder.addControlField("005", scratch);
}

void CatalogueGenerator::Impl::addCoded(bool translated)
{
    // 100 $a: entry date, publication dates, audience, language of cataloguing, then the
    // character sets at positions 26 to 29, and the script of the title.
    scratch.clear();
    appendNumber(scratch, std::uint64_t(rnd.between(1995, 2024)));
    appendNumber(scratch, std::uint64_t(rnd.between(1, 12)), 2);
    appendNumber(scratch, std::uint64_t(rnd.between(1, 28)), 2);
    scratch.push_back('d');
    appendNumber(scratch, std::uint64_t(rnd.between(1950, 2024)));
    scratch.append("    u  y0rusy");
    scratch.append(CharsetCodes(options.charset));
    scratch.append("    ca");
    builder.beginDataField("100", ' ', ' ');
    builder.addSubfield('a', scratch);
    builder.endField();

    builder.beginDataField("101", translated ? '1' : '0', ' ');
    builder.addSubfield('a', "rus");
    if (translated)
        builder.addSubfield('c', rnd.chance(0.5) ? "eng" : "ger");
    builder.endField();

    builder.beginDataField("102", ' ', ' ');
    builder.addSubfield('a', "RU");
    builder.endField();
}

void CatalogueGenerator::Impl::addTitle(std::string_view title, std::string_view other, const std::string &author)
{
    builder.beginDataField("200", '1', ' ');
    builder.addSubfield('a', title);
    if (!other.empty())
        builder.addSubfield('e', other);
    if (!author.empty())
        builder.addSubfield('f', author);
    builder.endField();
}

void CatalogueGenerator::Impl::addPublication()
{
    builder.beginDataField("210", ' ', ' ');
    builder.addSubfield('a', rnd.pick(cities));
    builder.addSubfield('c', rnd.pick(publishers));
    scratch.clear();
    appendNumber(scratch, std::uint64_t(rnd.between(1950, 2024)));
    builder.addSubfield('d', scratch);
    builder.endField();
}

void CatalogueGenerator::Impl::addSubjects(int count)
{
    for (int i = 0; i < count; ++i) {
        builder.beginDataField("606", '1', ' ');
        builder.addSubfield('a', rnd.pick(subjects));
        if (rnd.chance(0.5))
            builder.addSubfield('y', rnd.pick(places));
        if (rnd.chance(0.4))
            builder.addSubfield('z', rnd.pick(periods));
        builder.addSubfield('x', rnd.pick(subdivisions));
        builder.addSubfield('2', "nlr_sh");
        builder.endField();
    }
}

void CatalogueGenerator::Impl::addClassification()
{
    builder.beginDataField("675", ' ', ' ');
    builder.addSubfield('a', udc[std::size_t(rnd.between(0, std::int64_t(udc.size()) - 1))]);
    builder.addSubfield('v', "4");
    builder.addSubfield('z', "rus");
    builder.endField();
    builder.beginDataField("686", ' ', ' ');
    builder.addSubfield('a', rnd.pick(bbk));
    builder.addSubfield('2', "rubbk");
    builder.endField();
}

void CatalogueGenerator::Impl::addAuthors(int coauthors, const std::string &surname, const std::string &initials)
{
    builder.beginDataField("700", ' ', '1');
    builder.addSubfield('a', surname);
    builder.addSubfield('b', initials);
    builder.addSubfield('4', "070");
    builder.endField();
    for (int i = 0; i < coauthors; ++i) {
        builder.beginDataField("701", ' ', '1');
        builder.addSubfield('a', rnd.pick(surnames));
        field = rnd.pick(letters) + dotSpace + rnd.pick(letters) + ".";
        builder.addSubfield('b', field);
        builder.addSubfield('4', "070");
        builder.endField();
    }
}

void CatalogueGenerator::Impl::addCataloguingSource(int copies)
{
    for (int i = 0; i < copies; ++i) {
        scratch.clear();
        appendNumber(scratch, std::uint64_t(rnd.between(1995, 2024)));
        appendNumber(scratch, std::uint64_t(rnd.between(1, 12)), 2);
        appendNumber(scratch, std::uint64_t(rnd.between(1, 28)), 2);
        builder.beginDataField("801", ' ', i == 0 ? '0' : '2');
        builder.addSubfield('a', "RU");
        builder.addSubfield('b', "CVL");
        builder.addSubfield('c', scratch);
        builder.addSubfield('g', "RCR");
        builder.endField();
    }
    // Holdings: one 899 per copy.
    for (int i = 0; i < copies; ++i) {
        builder.beginDataField("899", ' ', ' ');
        builder.addSubfield('a', rnd.pick(holdings));
        scratch.clear();
        appendNumber(scratch, std::uint64_t(rnd.between(0, 9999999)), 7);
        builder.addSubfield('p', scratch);
        builder.endField();
    }
}

std::size_t CatalogueGenerator::Impl::drawTargetSize()
{
    // Most catalogue records are short; a few carry long abstracts.
    const double u = rnd.unit();
    return 600 + std::size_t(1250.0 * std::pow(u, 1.6));
}

void CatalogueGenerator::Impl::fillAbstract(std::size_t targetSize, std::size_t index)
{
    // The abstract (330) fills the record up to its target size, whole sentences at a time,
    // never beyond 2,000 bytes; it stands where a record kept in tag order has it.
    constexpr std::size_t largest = 2000;
    const std::size_t overhead = 12 + 1;
    if (builder.recordSize() >= targetSize)
        return;
    field.assign("  \x1F" "a");
    do {
        const std::string &sentence = rnd.pick(sentences);
        if (builder.recordSize() + overhead + field.size() + sentence.size() > largest && field.size() > 4)
            break;
        field.append(sentence);
    } while (builder.recordSize() + overhead + field.size() <= targetSize);
    if (field.back() == ' ')
        field.pop_back();
    builder.insertField(index, "330", field);
}

std::string CatalogueGenerator::Impl::setIdentifier(const PlanItem &item)
{
    std::string id(IdPrefix);
    if (item.dangling || groups.empty())
        appendNumber(id, 900000000 + std::uint64_t(rnd.between(0, 99999999)));
    else
        appendNumber(id, 10000 + groups[item.group].setPosition);
    return id;
}

void CatalogueGenerator::Impl::writeRecord(std::uint64_t position, const PlanItem &item)
{
    const std::size_t target = drawTargetSize();
    const std::string &surname = rnd.pick(surnames);
    std::string initials = rnd.pick(letters) + dotSpace + rnd.pick(letters) + ".";
    std::string author = initials + " " + surname;
    const char level = item.kind == Kind::Set ? '1' : item.kind == Kind::Volume ? '2' : '0';
    addHeader(position, level);

    if (item.kind != Kind::Set) {
        builder.beginDataField("010", ' ', ' ');
        scratch.assign("978-5-");
        appendNumber(scratch, std::uint64_t(rnd.between(0, 9999)), 4);
        scratch.push_back('-');
        appendNumber(scratch, std::uint64_t(rnd.between(0, 9999)), 4);
        scratch.push_back('-');
        appendNumber(scratch, std::uint64_t(rnd.between(0, 9)));
        builder.addSubfield('a', scratch);
        scratch.clear();
        appendNumber(scratch, std::uint64_t(rnd.between(50, 2500)));
        scratch.append(rnd.pick(prices));
        builder.addSubfield('d', scratch);
        builder.endField();
    }
    addCoded(rnd.chance(0.1));

    const std::uint32_t group = item.group;
    const std::string &setTitle = setTitles[(group * 7u) % setTitles.size()];
    const std::string &volumeWord = volumeWords[(group * 3u) % volumeWords.size()];
    std::string volumeLabel;
    if (item.kind == Kind::Volume) {
        volumeLabel = volumeWord + " ";
        appendNumber(volumeLabel, item.volume);
    }

    switch (item.kind) {
    case Kind::Set: {
        std::string other = EncodeText("в ", options.charset);
        appendNumber(other, groups[group].volumes);
        other.append(volumesWord);
        addTitle(setTitle, other, author);
        break;
    }
    case Kind::Volume:
        builder.beginDataField("200", '0', ' ');
        builder.addSubfield('a', volumeLabel);
        if (rnd.chance(0.6))
            builder.addSubfield('e', rnd.pick(others));
        builder.endField();
        break;
    default:
        addTitle(rnd.pick(titles), rnd.chance(0.7) ? std::string_view(rnd.pick(others)) : std::string_view(), author);
        break;
    }
    if (item.kind != Kind::Volume && rnd.chance(0.15)) {
        builder.beginDataField("205", ' ', ' ');
        builder.addSubfield('a', rnd.pick(editions));
        builder.endField();
    }
    addPublication();

    if (item.kind != Kind::Set) {
        builder.beginDataField("215", ' ', ' ');
        scratch.clear();
        appendNumber(scratch, std::uint64_t(rnd.between(16, 960)));
        scratch.append(pagesWord);
        builder.addSubfield('a', scratch);
        if (rnd.chance(0.6))
            builder.addSubfield('c', rnd.pick(illustrations));
        scratch.clear();
        appendNumber(scratch, std::uint64_t(rnd.between(17, 30)));
        scratch.append(EncodeText(" см", options.charset));
        builder.addSubfield('d', scratch);
        builder.endField();
    }
    if (item.kind == Kind::Single && rnd.chance(0.3)) {
        builder.beginDataField("225", '1', ' ');
        builder.addSubfield('a', rnd.pick(series));
        scratch.clear();
        appendNumber(scratch, std::uint64_t(rnd.between(1, 300)));
        builder.addSubfield('v', scratch);
        builder.endField();
    }
    const int noteCount = item.kind == Kind::ManyFields ? 6 : rnd.chance(0.4) ? 1 : 0;
    for (int i = 0; i < noteCount; ++i) {
        builder.beginDataField("300", ' ', ' ');
        builder.addSubfield('a', item.kind == Kind::ManyFields ? notes[std::size_t(i) % notes.size()] : rnd.pick(notes));
        builder.endField();
    }
    const std::size_t abstractIndex = builder.fieldCount();

    if (item.kind == Kind::Volume) {
        // The link to the set: an embedded 001 with the set's identifier, then its title.
        builder.beginDataField("461", ' ', '0');
        builder.addSubfield('1', "001");
        builder.append(setIdentifier(item));
        builder.addSubfield('1', "2001 ");
        builder.addSubfield('a', setTitle);
        builder.addSubfield('v', volumeLabel);
        builder.endField();
    }
    if (item.kind == Kind::ManyFields) {
        for (const std::string &variant : variantTitles) {
            builder.beginDataField("517", '1', ' ');
            builder.addSubfield('a', variant);
            builder.endField();
        }
        addSubjects(8);
        for (int i = 0; i < 6; ++i) {
            builder.beginDataField("610", '0', ' ');
            builder.addSubfield('a', keywords[std::size_t(i) % keywords.size()]);
            builder.endField();
        }
        addClassification();
        addAuthors(6, surname, initials);
        for (int i = 0; i < 3; ++i) {
            builder.beginDataField("702", ' ', '1');
            builder.addSubfield('a', rnd.pick(surnames));
            builder.addSubfield('b', rnd.pick(letters) + dotSpace + rnd.pick(letters) + ".");
            builder.addSubfield('4', i == 0 ? "340" : "440");
            builder.endField();
        }
        addCataloguingSource(3);
    } else {
        addSubjects(int(rnd.between(1, 3)));
        addClassification();
        addAuthors(item.kind == Kind::Volume ? 0 : int(rnd.between(0, 2)), surname, initials);
        addCataloguingSource(1);
    }
    fillAbstract(item.kind == Kind::ManyFields ? builder.recordSize() + 400 : target, abstractIndex);
}

CatalogueGenerator::CatalogueGenerator(const GeneratorOptions &options)
    : d(std::make_unique<Impl>(options))
{
}

CatalogueGenerator::~CatalogueGenerator() = default;

GeneratorStats CatalogueGenerator::write(std::FILE *out)
{
    if (d->options.sample)
        d->planSample();
    else
        d->plan();

    // Set records learn their positions first: a volume may be written before its set.
    for (std::uint64_t i = 0; i < d->items.size(); ++i)
        if (d->items[i].kind == Kind::Set)
            d->groups[d->items[i].group].setPosition = i;

    GeneratorStats stats;
    const std::uint64_t n = d->items.size();
    const auto badCount = std::uint64_t(std::llround(d->options.malformed * double(n)));
    std::string buffer;
    buffer.reserve(FlushSize + 65536);
    auto flush = [&] {
        if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size())
            throw std::runtime_error("cannot write the output");
        buffer.clear();
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const PlanItem &item = d->items[i];
        // Malformed records are spread evenly, each in the middle of its share of the file:
        // record i is one when the rounded running quota grows.
        RecordDefect defect = RecordDefect::None;
        if ((2 * (i + 1) * badCount + n) / (2 * n) > (2 * i * badCount + n) / (2 * n))
            defect = stats.malformed % 2 == 0 ? RecordDefect::MissingEntry : RecordDefect::ExtraTerminator;
        d->writeRecord(i, item);
        const std::size_t before = buffer.size();
        d->builder.writeTo(buffer, defect);
        const std::size_t size = buffer.size() - before;
        if (d->options.lineBreaks)
            buffer.append("\r\n");

        ++stats.records;
        if (item.kind == Kind::Set) {
            ++stats.sets;
            d->groups[item.group].written = true;
        } else if (item.kind == Kind::Volume) {
            ++stats.volumes;
            if (item.dangling || d->groups.empty())
                ++stats.dangling;
            else if (!d->groups[item.group].written)
                ++stats.volumesBeforeSet;
        }
        if (defect != RecordDefect::None)
            ++stats.malformed;
        stats.smallestRecord = stats.records == 1 ? size : std::min(stats.smallestRecord, size);
        stats.largestRecord = std::max(stats.largestRecord, size);
        stats.mostFields = std::max(stats.mostFields, d->builder.fieldCount());
        if (buffer.size() >= FlushSize) {
            stats.bytes += buffer.size();
            flush();
        }
    }
    stats.bytes += buffer.size();
    flush();
    if (std::fflush(out) != 0)
        throw std::runtime_error("cannot write the output");
    return stats;
}

} // namespace Corvella
