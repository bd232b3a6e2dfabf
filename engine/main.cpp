// Program entry. The application assembly lands here with the app and flow.
int main(int, char**)
{
    return 0;
}
