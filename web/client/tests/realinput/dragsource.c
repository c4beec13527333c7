/* A desktop program to drag a file from, for the tests: a window titled
 * "dragsource" whose whole area starts an XDND drag of the file named on
 * the command line (text/uri-list).
 *   dragsource FILE */
#include <gtk/gtk.h>

static gchar *s_uri;

static void on_get(GtkWidget *w, GdkDragContext *c, GtkSelectionData *data, guint info, guint time, gpointer p)
{
    gchar *uris[] = {s_uri, NULL};
    (void)w, (void)c, (void)info, (void)time, (void)p;
    gtk_selection_data_set_uris(data, uris);
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    if (argc != 2 || !(s_uri = g_filename_to_uri(argv[1], NULL, NULL)))
        return 2;
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "dragsource");
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget *area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetEntry target = {"text/uri-list", 0, 0};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_get), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    g_free(s_uri);
    return 0;
}
