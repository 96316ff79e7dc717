/*
 * Labels transcript segments with speaker numbers by clustering short acoustic descriptions of
 * their audio. labelSpeakers() stores four features per segment, and assignSpeakers() scales and
 * weights them, settles on a number of groups, runs k-means and numbers the groups by first
 * appearance. With fewer than two described segments, labelByPauses() takes over. The unscaled
 * features are kept beside the scaled ones, because the merge by pitch compares hertz. Nothing is
 * stored in the service between calls.
 */
#include "voice/meeting/DiarizationService.h"

#include "core/LocalizedText.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvor {

namespace {

// At 16 kHz a frame lasts 25 ms and a new one starts every 10 ms, so neighbouring frames overlap
// by 240 samples.
constexpr qsizetype frameLength = 400;
constexpr qsizetype frameHop = 160;
constexpr int kMeansRounds = 60;

// Elements beyond the shorter vector are ignored. Comparing distances needs no square root;
// silhouetteScore() takes it itself because it averages them.
float squaredDistance(const QList<float> &a, const QList<float> &b)
{
    const qsizetype length = std::min(a.size(), b.size());
    float sum = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}

// A group without an entry is its own root, so the map holds only joined groups. The walk ends
// because mergeClustersByPitch() links a root only to a different root, which cannot form a cycle.
int unionFindRoot(QHash<int, int> &parents, int group)
{
    while (parents.value(group, group) != group)
        group = parents.value(group, group);
    return group;
}

} // namespace

QString DiarizationService::speakerLabel(qint64 number)
{
    return localized(u"Спикер", u"Speaker") + u' ' + QString::number(number);
}

std::optional<float> framePitch(const float *frame, qsizetype count)
{
    // The longest lag is 320, so a longer frame guarantees at least one product at every lag.
    if (count <= 320)
        return std::nullopt;
    double energy = 0;
    for (qsizetype t = 0; t < count; ++t)
        energy += double(frame[t]) * frame[t];
    // Near silence has no usable pitch, and this also keeps the later division by energy away from
    // zero.
    if (energy <= 1e-6)
        return std::nullopt;
    double best = 0;
    qsizetype bestLag = 0;
    // At 16 kHz, lag 40 stands for 400 Hz and lag 320 for 50 Hz, the limits of the search.
    for (qsizetype lag = 40; lag <= 320 && lag < count; ++lag) {
        // Four running sums, so that the products of one lag are added side by side.
        const qsizetype length = count - lag;
        float sums[4] = {0, 0, 0, 0};
        qsizetype t = 0;
        for (; t + 4 <= length; t += 4) {
            for (int k = 0; k < 4; ++k)
                sums[k] += frame[t + k] * frame[t + k + lag];
        }
        for (; t < length; ++t)
            sums[0] += frame[t] * frame[t + lag];
        const double r = double(sums[0]) + sums[1] + sums[2] + sums[3];
        // Only a positive sum can win, and on a tie the shorter lag, meaning the higher pitch,
        // stays.
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    // The energy covers the whole frame while a lag sums only count - lag products, so long lags
    // reach lower ratios. A steady 100 Hz tone in 400 samples has 240 products at lag 160 and a
    // ratio near 0.6, which passes.
    if (bestLag == 0 || best / energy <= 0.3)
        return std::nullopt;
    return float(16000.0 / double(bestLag));
}

QList<float> audioFrameFeatures(const float *samples, qsizetype count)
{
    // The placeholder has four entries too, so assignSpeakers() still clusters a very short
    // segment.
    if (count < frameLength)
        return {0, 0, 0, -10};
    QList<double> pitches;
    double zeroCrossings = 0;
    double logEnergy = 0;
    qsizetype frames = 0;
    // Only whole frames are measured: 1000 samples give frames at 0, 160, 320 and 480, and the
    // last 120 samples go unused. The length check above ensures at least one frame, so the
    // averages never divide by zero.
    for (qsizetype offset = 0; offset + frameLength <= count; offset += frameHop) {
        const float *frame = samples + offset;
        double squares = 0;
        for (qsizetype t = 0; t < frameLength; ++t)
            squares += double(frame[t]) * frame[t];
        const double rms = std::sqrt(squares / double(frameLength));
        // The constant is the natural logarithm of 1e-6. Without this floor a silent frame would
        // add minus infinity and spoil the mean.
        logEnergy += rms <= 1e-6 ? -13.815511 : std::log(rms);
        int crossings = 0;
        for (qsizetype t = 1; t < frameLength; ++t)
            crossings += (frame[t] >= 0) != (frame[t - 1] >= 0);
        zeroCrossings += double(crossings) / double(frameLength);
        // Quiet frames are left out of the pitch, but still count towards crossings and energy.
        if (rms > 0.01) {
            if (const std::optional<float> pitch = framePitch(frame, frameLength))
                pitches.append(*pitch);
        }
        ++frames;
    }
    double meanPitch = 0;
    double spread = 0;
    // Without a voiced frame the mean pitch stays 0, which mergeClustersByPitch() reads as
    // unknown.
    if (!pitches.isEmpty()) {
        for (double pitch : pitches)
            meanPitch += pitch;
        meanPitch /= double(pitches.size());
        if (pitches.size() >= 2) {
            for (double pitch : pitches)
                spread += (pitch - meanPitch) * (pitch - meanPitch);
            spread = std::sqrt(spread / double(pitches.size()));
        }
    }
    return {float(meanPitch), float(spread), float(zeroCrossings / double(frames)), float(logEnergy / double(frames))};
}

QList<QList<float>> standardizeFeatures(QList<QList<float>> vectors)
{
    if (vectors.isEmpty())
        return vectors;
    // The first vector sets the number of dimensions. A shorter vector counts as 0 in the missing
    // ones but isn't extended.
    const qsizetype dimensions = vectors.first().size();
    const double count = double(vectors.size());
    for (qsizetype d = 0; d < dimensions; ++d) {
        double mean = 0;
        for (const QList<float> &vector : vectors)
            mean += d < vector.size() ? vector[d] : 0;
        mean /= count;
        double variance = 0;
        for (const QList<float> &vector : vectors) {
            const double value = d < vector.size() ? vector[d] : 0;
            variance += (value - mean) * (value - mean);
        }
        // The floor keeps the deviation at 0.001 or more, so a dimension that is equal everywhere
        // becomes zeros instead of dividing by zero.
        const double deviation = std::sqrt(std::max(variance / count, 1e-6));
        for (QList<float> &vector : vectors) {
            if (d < vector.size())
                vector[d] = float((vector[d] - mean) / deviation);
        }
    }
    return vectors;
}

QList<int> kMeans(const QList<QList<float>> &vectors, int k, int rounds)
{
    const qsizetype n = vectors.size();
    QList<int> groups(n, 0);
    // Everything stays in group 0 here. The return also covers empty input, which would otherwise
    // reach a modulo by zero below.
    if (k <= 1 || k >= n)
        return groups;
    // k-means++ seeding with a fixed xorshift generator, so that equal input clusters alike.
    quint64 state = 0x305E1EA4214591ULL;
    QList<QList<float>> centres{vectors.at(qsizetype(state % quint64(n)))};
    while (centres.size() < k) {
        QList<float> nearest(n);
        float total = 0;
        for (qsizetype i = 0; i < n; ++i) {
            float smallest = std::numeric_limits<float>::max();
            for (const QList<float> &centre : centres)
                smallest = std::min(smallest, squaredDistance(vectors[i], centre));
            nearest[i] = smallest;
            total += smallest;
        }
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Every vector already coincides with a centre, so distances cannot weight the draw and
        // the generator picks an index directly.
        if (total <= 0) {
            centres.append(vectors.at(qsizetype(state % quint64(n))));
            continue;
        }
        // Draws a vector with a chance proportional to its squared distance from the nearest
        // centre. With distances 1, 3 and 6 and a draw of 0.35, the target 3.5 falls to 2.5 and
        // then to -0.5, so index 1 is chosen.
        float target = (float(state % 1000000ULL) / 1e6f) * total;
        // Index 0 remains the choice if float rounding leaves the target above zero after the last
        // vector.
        qsizetype chosen = 0;
        for (qsizetype i = 0; i < n; ++i) {
            target -= nearest[i];
            if (target <= 0) {
                chosen = i;
                break;
            }
        }
        centres.append(vectors.at(chosen));
    }
    for (int round = 0; round < rounds; ++round) {
        bool changed = false;
        for (qsizetype i = 0; i < n; ++i) {
            int best = 0;
            float bestDistance = std::numeric_limits<float>::max();
            for (int c = 0; c < k; ++c) {
                const float distance = squaredDistance(vectors[i], centres[c]);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = c;
                }
            }
            if (groups[i] != best) {
                groups[i] = best;
                changed = true;
            }
        }
        for (int c = 0; c < k; ++c) {
            QList<double> sum;
            int members = 0;
            for (qsizetype i = 0; i < n; ++i) {
                if (groups[i] != c)
                    continue;
                if (sum.size() < vectors[i].size())
                    sum.resize(vectors[i].size(), 0.0);
                for (qsizetype d = 0; d < vectors[i].size(); ++d)
                    sum[d] += vectors[i][d];
                ++members;
            }
            // An emptied group keeps its previous centre, which avoids a division by zero and lets
            // it win vectors back in a later round.
            if (members == 0)
                continue;
            QList<float> mean(sum.size());
            for (qsizetype d = 0; d < sum.size(); ++d)
                mean[d] = float(sum[d] / members);
            centres[c] = mean;
        }
        // With no vector moved, another round would compute the same centres again.
        if (!changed)
            break;
    }
    return groups;
}

double silhouetteScore(const QList<QList<float>> &vectors, const QList<int> &groups, int k)
{
    const qsizetype n = vectors.size();
    if (k >= n || n == 0)
        return 0;
    double total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Sums and counts the distances from vector i to the others, per group. Every pair is
        // visited, so the cost grows with the square of n.
        QMap<int, std::pair<double, int>> sums;
        for (qsizetype j = 0; j < n; ++j) {
            if (j == i)
                continue;
            auto &entry = sums[groups[j]];
            entry.first += std::sqrt(double(squaredDistance(vectors[i], vectors[j])));
            ++entry.second;
        }
        const auto own = sums.value(groups[i], {0.0, 0});
        const double a = own.second > 0 ? own.first / own.second : 0;
        std::optional<double> b;
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            if (it.key() == groups[i] || it->second == 0)
                continue;
            const double mean = it->first / it->second;
            b = b ? std::min(*b, mean) : mean;
        }
        // With no second group to compare with, the vector scores 0.
        const double other = b.value_or(a);
        const double larger = std::max(a, other);
        // A mean distance of 1 within the group and 4 to the nearest other group gives (4 - 1) / 4
        // = 0.75. Two zero distances score 0 instead of dividing by zero.
        total += larger == 0 ? 0 : (other - a) / larger;
    }
    return total / double(n);
}

QList<int> mergeClustersByPitch(const QList<int> &groups, const QList<QList<float>> &raw, float gapHz)
{
    QMap<int, std::pair<double, int>> pitchSums;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // The entry is created even for an unvoiced segment, so a group without any pitch still
        // appears below, with mean 0.
        auto &entry = pitchSums[groups[i]];
        if (!raw[i].isEmpty() && raw[i][0] > 0) {
            entry.first += raw[i][0];
            ++entry.second;
        }
    }
    QList<std::pair<int, double>> means;
    for (auto it = pitchSums.cbegin(); it != pitchSums.cend(); ++it)
        means.append({it.key(), it->second > 0 ? it->first / it->second : 0.0});
    QHash<int, int> parents;
    for (qsizetype a = 0; a < means.size(); ++a) {
        for (qsizetype b = a + 1; b < means.size(); ++b) {
            // Joining carries over: means of 110, 140 and 170 Hz with a gap of 35 end up as one
            // group, although the outer two are 60 Hz apart.
            if (std::abs(means[a].second - means[b].second) < gapHz) {
                const int rootA = unionFindRoot(parents, means[a].first);
                const int rootB = unionFindRoot(parents, means[b].first);
                if (rootA != rootB)
                    parents[rootB] = rootA;
            }
        }
    }
    QList<int> merged;
    merged.reserve(groups.size());
    // The remaining group numbers can have gaps; assignSpeakers() renumbers them.
    for (int group : groups)
        merged.append(unionFindRoot(parents, group));
    return merged;
}

QList<TranscriptionSegment> DiarizationService::labelSpeakers(QList<TranscriptionSegment> segments,
                                                              const QList<float> &samples, double sampleRate,
                                                              std::optional<qint64> speakerCount) const
{
    if (segments.isEmpty())
        return segments;
    const qsizetype count = samples.size();
    for (TranscriptionSegment &segment : segments) {
        // Converting NaN or infinity to an integer is undefined, so such a segment keeps the
        // features it had.
        if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime))
            continue;
        // Clamping happens before the integer conversion, so a huge time cannot overflow it. At 16
        // kHz a start of 1.5 s becomes sample 24000. The rate only places the cut; the features
        // themselves assume 16 kHz.
        const double first = std::clamp(std::trunc(segment.startTime * sampleRate), -1.0, double(count));
        const double last = std::clamp(std::trunc(segment.endTime * sampleRate), -1.0, double(count));
        const qsizetype from = std::max<qsizetype>(qsizetype(first), 0);
        const qsizetype to = std::min<qsizetype>(qsizetype(last), count);
        if (from < to)
            segment.features = audioFrameFeatures(samples.constData() + from, to - from);
    }
    return assignSpeakers(std::move(segments), speakerCount);
}

QList<TranscriptionSegment> DiarizationService::assignSpeakers(QList<TranscriptionSegment> segments,
                                                               std::optional<qint64> speakerCount) const
{
    // Maps each position in the vector lists back to its segment, since segments without four
    // features are skipped.
    QList<qsizetype> featured;
    QList<QList<float>> raw;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments[i].features && segments[i].features->size() == 4) {
            featured.append(i);
            raw.append(*segments[i].features);
        }
    }
    if (featured.size() < 2)
        return labelByPauses(std::move(segments));
    QList<QList<float>> vectors = standardizeFeatures(raw);
    // Weights are applied after scaling, which would cancel them otherwise. In squared distances
    // pitch then counts 2.56 times and its spread 1.69 times.
    for (QList<float> &vector : vectors) {
        vector[0] *= 1.6f;
        vector[1] *= 1.3f;
    }
    // A requested count below 2 means one speaker, and one above maxSpeakers is capped.
    const qint64 k = speakerCount ? std::min(m_config.maxSpeakers, *speakerCount < 2 ? qint64(1) : *speakerCount)
                                  : estimateSpeakerCount(vectors);
    if (k <= 1) {
        for (qsizetype index : featured)
            segments[index].speakerLabel = speakerLabel(1);
        return segments;
    }
    QList<int> groups = kMeans(vectors, int(k), kMeansRounds);
    // Only an estimated count may shrink through merging; a count the caller gave is left alone.
    if (!speakerCount)
        groups = mergeClustersByPitch(groups, raw, 35);
    // Numbers follow first appearance: groups 2, 0, 2, 1 become speakers 1, 2, 1, 3.
    QHash<int, qint64> numbers;
    for (qsizetype i = 0; i < featured.size(); ++i) {
        auto number = numbers.constFind(groups[i]);
        if (number == numbers.cend())
            number = numbers.insert(groups[i], numbers.size() + 1);
        segments[featured[i]].speakerLabel = speakerLabel(*number);
    }
    return segments;
}

QList<TranscriptionSegment> DiarizationService::labelByPauses(QList<TranscriptionSegment> segments) const
{
    qint64 current = 0;
    // At least 1, so the modulo below never divides by zero. With six speakers, the sixth is
    // followed by the first again.
    const qint64 cycle = std::max<qint64>(m_config.maxSpeakers, 1);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0 && segments[i].startTime - segments[i - 1].endTime > m_config.pauseThreshold)
            current = (current + 1) % cycle;
        segments[i].speakerLabel = speakerLabel(current + 1);
    }
    return segments;
}

qint64 DiarizationService::estimateSpeakerCount(const QList<QList<float>> &vectors) const
{
    const qint64 m = std::min<qint64>(m_config.maxSpeakers, vectors.size());
    if (m < 2)
        return 1;
    qint64 best = 1;
    // More than one speaker is reported only for a silhouette above 0.5.
    double bestScore = 0.5;
    for (qint64 k = 2; k <= m; ++k) {
        const QList<int> groups = kMeans(vectors, int(k), kMeansRounds);
        QList<qsizetype> members(k, 0);
        for (int group : groups)
            ++members[group];
        const qsizetype smallest = *std::min_element(members.cbegin(), members.cend());
        // Rejects a split whose smallest group holds under 15% of the vectors: 2 of 20 is too few,
        // 4 of 20 is enough. An empty group also rules the count out.
        if (double(smallest) / double(vectors.size()) < 0.15)
            continue;
        const double score = silhouetteScore(vectors, groups, int(k));
        // On equal scores the smaller count stays.
        if (score > bestScore) {
            best = k;
            bestScore = score;
        }
    }
    return best;
}

QList<TranscriptionSegment> DiarizationService::mergeAdjacentTurns(const QList<TranscriptionSegment> &segments)
{
    QList<TranscriptionSegment> turns;
    for (const TranscriptionSegment &segment : segments) {
        // Only neighbours are joined, so labels A, A, B, A give three turns. A segment that joins
        // nothing keeps its id and features.
        if (!turns.isEmpty() && turns.last().speakerLabel == segment.speakerLabel) {
            TranscriptionSegment &last = turns.last();
            last.id = QUuid::createUuid();
            last.text = last.text + u' ' + segment.text;
            last.startTime = std::min(last.startTime, segment.startTime);
            last.endTime = std::max(last.endTime, segment.endTime);
            // The stored features describe only the first segment's audio, not the joined turn.
            last.features.reset();
            continue;
        }
        turns.append(segment);
    }
    return turns;
}

} // namespace talvor
