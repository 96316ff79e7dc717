#!/usr/bin/env python3
"""Writes planner.lm: a small trigram language model (ARPA text) of what people say to a planner,
mixed into the system recogniser's general model. Run from this folder after changing the phrases:
    python3 make_planner_lm.py > planner.lm
Every word must be in the recogniser's dictionary (cmudict-en-us.dict)."""
import collections
import math
import random

PEOPLE = ["mom", "dad", "john", "sarah", "david", "anna", "maria", "mike", "emma", "grandma", "grandpa",
          "my sister", "my brother", "my wife", "my husband", "my boss", "my manager", "my friend",
          "the office", "the team", "the doctor", "the dentist", "the bank", "the client", "the school",
          "the landlord", "the plumber", "the kids", "the family", "everyone", "the design team"]
DAYS = ["monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"]
HOURS = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"]
PARTS = ["morning", "afternoon", "evening", "night"]
ORDINALS = ["first", "second", "third", "fifth", "tenth", "fifteenth", "twentieth"]
MONTHS = ["january", "february", "march", "april", "may", "june", "july", "august", "september",
          "october", "november", "december"]
TASKS = ["pay rent", "pay the rent", "pay the bills", "pay the electric bill", "buy milk", "buy groceries",
         "buy a gift", "water the plants", "pick up the kids", "take my medicine", "take out the trash",
         "send the report", "send the invoice", "check the mail", "feed the cat", "feed the dog",
         "walk the dog", "clean the kitchen", "clean the house", "do the laundry", "book flights",
         "book a hotel", "renew my passport", "call back", "back up my laptop", "charge my phone",
         "send flowers", "go to the gym", "stretch", "drink water", "read the contract", "sign the form",
         "return the book", "order pizza", "cook dinner", "finish the slides", "reply to the email",
         "print the tickets", "update the budget", "review the notes"]
EVENTS = ["a meeting", "the meeting", "a team meeting", "the team meeting", "lunch", "dinner", "coffee",
          "breakfast", "a call", "a video call", "a conference call", "an appointment", "a doctor visit",
          "a dentist appointment", "a haircut", "a workout", "a party", "a birthday party", "the review",
          "a one on one", "the interview", "the presentation", "a trip", "the deadline", "a date night",
          "the car service", "a reminder", "a task", "a note", "an event", "a table for two"]
TOPICS = ["the project", "the budget", "the new schedule", "the party", "the trip", "the meeting",
          "the report", "the invoice", "the contract", "the weekend", "the plan"]
PLACES = ["london", "paris", "new york", "the beach", "the mountains", "the city", "home", "work"]


def when(rng):
    choices = [
        lambda: rng.choice(["today", "tonight", "tomorrow", "this week", "next week", "next month",
                            "this weekend", "this afternoon", "this evening", "tomorrow morning",
                            "tomorrow afternoon", "tomorrow night", "later", "soon", "after work",
                            "before work", "in the morning", "in the evening", "at noon", "at midnight"]),
        lambda: "on " + rng.choice(DAYS),
        lambda: "next " + rng.choice(DAYS),
        lambda: "on " + rng.choice(DAYS) + " " + rng.choice(PARTS),
        lambda: "at " + rng.choice(HOURS),
        lambda: "at " + rng.choice(HOURS) + " " + rng.choice(["thirty", "fifteen", "forty five", "o'clock"]),
        lambda: "at " + rng.choice(HOURS) + " " + rng.choice(["a m", "p m", "in the morning", "in the evening"]),
        lambda: "on " + rng.choice(DAYS) + " at " + rng.choice(HOURS),
        lambda: rng.choice(["tomorrow", "today", "tonight"]) + " at " + rng.choice(HOURS),
        lambda: "every " + rng.choice(DAYS + ["day", "week", "month", "morning", "evening", "hour"]),
        lambda: "on the " + rng.choice(ORDINALS),
        lambda: "on the " + rng.choice(ORDINALS) + " of the month",
        lambda: "on " + rng.choice(MONTHS) + " " + rng.choice(ORDINALS),
        lambda: "in " + rng.choice(MONTHS),
        lambda: "by " + rng.choice(["noon", "tonight", "friday", "monday", "the end of the day",
                                    "the end of the week", "the end of the month"]),
        lambda: "in " + rng.choice(["an hour", "two hours", "ten minutes", "thirty minutes", "two days", "a week"]),
    ]
    return rng.choice(choices)()


def phrase(rng):
    person = rng.choice(PEOPLE)
    event = rng.choice(EVENTS)
    task = rng.choice(TASKS)
    templates = [
        lambda: f"call {person} {when(rng)}",
        lambda: f"call {person}",
        lambda: f"email {person} {when(rng)}",
        lambda: f"email {person} about {rng.choice(TOPICS)}",
        lambda: f"email the {rng.choice(['report', 'invoice', 'slides', 'notes'])} to {person}",
        lambda: f"text {person} that i will be {rng.choice(['late', 'there soon', 'home at ' + rng.choice(HOURS)])}",
        lambda: f"message {person} {when(rng)}",
        lambda: f"remind me to {task} {when(rng)}",
        lambda: f"remind me to {task}",
        lambda: f"remind me to call {person} {when(rng)}",
        lambda: f"remind me about {event} {when(rng)}",
        lambda: f"set a reminder to {task} {when(rng)}",
        lambda: f"add a reminder to {task} {when(rng)}",
        lambda: f"schedule {event} with {person} {when(rng)}",
        lambda: f"schedule {event} {when(rng)}",
        lambda: f"book {event} with {person} {when(rng)}",
        lambda: f"book {event} {when(rng)}",
        lambda: f"add {event} {when(rng)}",
        lambda: f"add {event} with {person} {when(rng)}",
        lambda: f"add {event} to my calendar {when(rng)}",
        lambda: f"add a task to {task} {when(rng)}",
        lambda: f"add a note to {task}",
        lambda: f"create a note about {rng.choice(TOPICS)}",
        lambda: f"create a new note about {rng.choice(TOPICS)}",
        lambda: f"create a {rng.choice(['shopping list', 'to do list', 'packing list'])} for {rng.choice(TOPICS)}",
        lambda: f"cancel {event} {when(rng)}",
        lambda: f"cancel my {rng.choice(['appointment', 'meeting', 'call', 'lunch', 'trip'])} {when(rng)}",
        lambda: f"move {event} to {when(rng)}",
        lambda: f"move my {rng.choice(['lunch', 'meeting', 'call', 'appointment'])} with {person} to {rng.choice(DAYS)}",
        lambda: f"move {event} to next {rng.choice(DAYS)}",
        lambda: f"invite {person} to {event} {when(rng)}",
        lambda: f"meet {person} for {rng.choice(['coffee', 'lunch', 'dinner', 'a drink'])} {when(rng)}",
        lambda: f"plan {event} with {person} {when(rng)}",
        lambda: f"plan a trip to {rng.choice(PLACES)} {when(rng)}",
        lambda: f"set an alarm for {rng.choice(HOURS)} {rng.choice(['', 'thirty', 'fifteen', 'forty five'])}",
        lambda: f"show my {rng.choice(['reminders', 'calendar', 'meetings', 'notes', 'tasks'])} for {rng.choice(['today', 'tomorrow', 'this week', 'next week'])}",
        lambda: f"what is on my calendar {when(rng)}",
        lambda: f"what do i have {when(rng)}",
        lambda: f"what time is my next {rng.choice(['meeting', 'appointment', 'call'])}",
        lambda: f"when is {event}",
        lambda: f"put {event} on the calendar {when(rng)}",
    ]
    return " ".join(rng.choice(templates)().split())


def main():
    rng = random.Random(7)
    sentences = [["<s>"] + phrase(rng).split() + ["</s>"] for _ in range(20000)]
    counts = [collections.Counter() for _ in range(3)]
    for words in sentences:
        for order in range(3):
            for at in range(len(words) - order):
                counts[order][tuple(words[at:at + order + 1])] += 1
    discount = 0.5
    total = sum(c for (w,), c in counts[0].items() if w != "<s>")
    vocabulary = sorted(w for (w,) in counts[0])
    probability = [{}, {}, {}]
    for word in vocabulary:
        probability[0][(word,)] = counts[0][(word,)] / total if word != "<s>" else 0.0
    history_counts = [collections.Counter(), collections.Counter()]
    for order in (1, 2):
        for gram, count in counts[order].items():
            history_counts[order - 1][gram[:-1]] += count
        for gram, count in counts[order].items():
            probability[order][gram] = (count - discount) / history_counts[order - 1][gram[:-1]]

    def lower(gram):
        # The probability of the gram's last words by the lower orders, backing off as needed.
        if len(gram) == 1:
            return probability[0][gram]
        if gram in probability[len(gram) - 1]:
            return probability[len(gram) - 1][gram]
        return backoff.get(gram[:-1], 1.0) * lower(gram[1:])

    backoff = {}
    for order in (1, 2):
        followers = collections.defaultdict(list)
        for gram in probability[order]:
            followers[gram[:-1]].append(gram)
        for history, grams in followers.items():
            left = 1 - sum(probability[order][g] for g in grams)
            lower_left = 1 - sum(lower(g[1:]) for g in grams)
            backoff[history] = left / lower_left if lower_left > 0 else 1.0

    print("\\data\\")
    for order in range(3):
        print(f"ngram {order + 1}={len(probability[order])}")
    for order in range(3):
        print(f"\n\\{order + 1}-grams:")
        for gram in sorted(probability[order]):
            value = probability[order][gram]
            line = f"{math.log10(value) if value > 0 else -99:.4f}\t{' '.join(gram)}"
            if order < 2 and gram in backoff:
                line += f"\t{math.log10(backoff[gram]):.4f}"
            print(line)
    print("\n\\end\\")


if __name__ == "__main__":
    main()
