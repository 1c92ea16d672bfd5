// A form that runs its own statement instead of asking the patient store.
void Form::load()
{
    Database::exec(QStringLiteral("SELECT * FROM user"), {}, this, {});
}
